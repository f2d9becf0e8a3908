#include "toolkit/file_dialog.h"

#include <utility>

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

#include "toolkit/dialog.h"

namespace veld {

namespace {

// Qt's own default suffix is added to every typed name without a dot, also
// to one that exists as typed ("myfile" becomes "myfile.jpg", which is then
// not found), and it decides on the whole path, folders included. So Qt is
// given none, and the typed name is completed here before Qt checks it.
class TypedNameDialog : public QFileDialog {
 public:
  TypedNameDialog(QWidget* parent, QString extension)
      : QFileDialog(parent), extension_(std::move(extension)) {}

  void accept() override {
    const QStringList typed = selectedFiles();
    auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString completed =
        typed.size() == 1 ? WithDefaultExtension(typed.first(), extension_) : QString();
    if (name == nullptr || completed.isEmpty() || completed == typed.first()) {
      QFileDialog::accept();
      return;
    }
    const QString asTyped = name->text();
    name->setText(completed);
    QFileDialog::accept();
    // Not taken (not found, or a folder that the dialog opened): the field
    // shows what was typed again, unless the dialog has put its own text there.
    if (isVisible() && name->text() == completed) name->setText(asTyped);
  }

 private:
  QString extension_;
};

}  // namespace

QStringList NameFiltersFromFilterString(const QString& filter) {
  QStringList parts = filter.split(QLatin1Char('|'));
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    const QString text = parts[i];
    if (text.isEmpty()) break;  // the "||" that ends the list
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& pattern : patterns) {
      if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
    }
    filters << QStringLiteral("%1 (%2)").arg(text, patterns.join(QLatin1Char(' ')));
  }
  return filters;
}

QString WithDefaultExtension(const QString& path, const QString& extension) {
  const QFileInfo typed(path);
  if (extension.isEmpty() || typed.fileName().contains(QLatin1Char('.')) || typed.exists() ||
      typed.isSymLink()) {
    return path;
  }
  return path + QLatin1Char('.') + extension;
}

FileDialog::FileDialog(bool open, QString defaultExtension, QString fileName,
                       QString filter, QWidget* parent)
    : open_(open),
      defaultExtension_(std::move(defaultExtension)),
      fileName_(std::move(fileName)),
      filter_(std::move(filter)),
      parent_(parent) {}

int FileDialog::DoModal() {
  TypedNameDialog dialog(parent_, defaultExtension_);
  dialog.setObjectName(open_ ? QStringLiteral("openFileDialog")
                             : QStringLiteral("saveFileDialog"));
  // The widget-based dialog behaves the same on every desktop and under test.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(open_ ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(open_ ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // The save command asks itself, and only before replacing a file that is
  // not one of the tool's own: saving back over the file that was opened is
  // the everyday case.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  // The filter entries show their text alone; the patterns Qt filters by
  // follow it in parentheses (see NameFiltersFromFilterString).
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  if (!title_.isEmpty()) dialog.setWindowTitle(title_);
  dialog.setNameFilters(NameFiltersFromFilterString(filter_));
  if (!fileName_.isEmpty()) dialog.selectFile(fileName_);
  QString chosen;
  QObject::connect(&dialog, &QFileDialog::fileSelected,
                   [&chosen](const QString& file) { chosen = file; });
  if (dialog.exec() != QDialog::Accepted || chosen.isEmpty()) return IDCANCEL;
  pathName_ = chosen;
  return IDOK;
}

}  // namespace veld
