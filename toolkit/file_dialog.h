// A modal file-open or file-save dialog described the way the commands of the
// tool describe theirs: a filter string of "text|pattern|...||" pairs, a
// default extension and an initial file name.
#ifndef VELD_TOOLKIT_FILE_DIALOG_H_
#define VELD_TOOLKIT_FILE_DIALOG_H_

#include <QString>
#include <QStringList>

class QWidget;

namespace veld {

// Turns "jpeg(*.jpg)|*.jpg|All files(*.*)|*.*||" into Qt name filters, in
// order: the text of each entry, with " (pattern)" added when the text does
// not already end with that pattern in parentheses.
QStringList NameFiltersFromFilterString(const QString& filter);

class FileDialog {
 public:
  // `open` chooses an open dialog, otherwise a save dialog. `defaultExtension`
  // (no dot) is added to a typed name without one; `fileName` is the initial
  // name ("" for none); `parent` may be null.
  FileDialog(bool open, QString defaultExtension, QString fileName,
             QString filter, QWidget* parent);

  // Window title; when empty the toolkit's own ("Open", "Save As") is shown.
  void SetTitle(const QString& title) { title_ = title; }

  // Shows the dialog modally; IDOK when the user chose a file.
  int DoModal();
  // The chosen file's full path; empty before an IDOK.
  QString GetPathName() const { return pathName_; }

 private:
  bool open_;
  QString defaultExtension_;
  QString fileName_;
  QString filter_;
  QWidget* parent_;
  QString title_;
  QString pathName_;
};

}  // namespace veld

#endif  // VELD_TOOLKIT_FILE_DIALOG_H_
