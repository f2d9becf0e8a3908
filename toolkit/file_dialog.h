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
// order: the text of each entry followed by its patterns in parentheses,
// where Qt takes the patterns from ("jpeg(*.jpg) (*.jpg)"). Several patterns
// of an entry are separated by ";". "*.*" stands for every file, also a name
// without a dot, and becomes "*" (Qt matches "*.*" against names with a dot
// only). FileDialog has Qt show the text of each entry alone, exactly as it
// is written here.
QStringList NameFiltersFromFilterString(const QString& filter);

// The position among `filters` (NameFiltersFromFilterString) of the entry
// that QFileDialog::selectedNameFilter() returned as `selected`: Qt gives the
// whole filter, or, while it shows the texts alone, the text shown ("PAGE
// XML (*.xml)" for "PAGE XML (*.xml) (*.xml)"). -1 when it is none of them.
int NameFilterPosition(const QStringList& filters, const QString& selected);

// The name a dialog takes for a typed `path`: `path` with "." and `extension`
// added when the file name in it has no dot and nothing exists at `path` as it
// is typed; `path` itself otherwise, and always for an empty `extension`. So
// an existing file whose name has no extension is taken as it is, and a new
// name gets the extension of the dialog.
QString WithDefaultExtension(const QString& path, const QString& extension);

class FileDialog {
 public:
  // `open` chooses an open dialog, otherwise a save dialog. `defaultExtension`
  // (no dot) is added to a typed name by WithDefaultExtension; `fileName` is
  // the initial name ("" for none), a name or an absolute path; `parent` may
  // be null.
  FileDialog(bool open, QString defaultExtension, QString fileName,
             QString filter, QWidget* parent);

  // Window title; when empty the toolkit's own ("Open", "Save As") is shown.
  void SetTitle(const QString& title) { title_ = title; }
  // The folder the dialog starts in; "" for the toolkit's choice. An initial
  // file name that is an absolute path starts the dialog in its own folder.
  void SetDirectory(const QString& folder) { directory_ = folder; }

  // The filter entry shown first, by its position in the filter string
  // (0 for the first, which is the default).
  void SetSelectedFilter(int index) { selectedFilter_ = index; }
  // After an IDOK, the position of the filter entry the user left chosen.
  int SelectedFilter() const { return selectedFilter_; }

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
  QString directory_;
  QString pathName_;
  int selectedFilter_ = 0;
};

}  // namespace veld

#endif  // VELD_TOOLKIT_FILE_DIALOG_H_
