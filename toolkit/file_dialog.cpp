#include "toolkit/file_dialog.h"

#include <QFileDialog>

#include "toolkit/dialog.h"

namespace veld {

QStringList NameFiltersFromFilterString(const QString& filter) {
  QStringList parts = filter.split(QLatin1Char('|'));
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    const QString text = parts[i];
    const QString pattern = parts[i + 1];
    if (text.isEmpty()) break;  // the "||" that ends the list
    const QString suffix = QStringLiteral("(%1)").arg(pattern);
    filters << (text.endsWith(suffix) ? text : QStringLiteral("%1 %2").arg(text, suffix));
  }
  return filters;
}

FileDialog::FileDialog(bool open, QString defaultExtension, QString fileName,
                       QString filter, QWidget* parent)
    : open_(open),
      defaultExtension_(std::move(defaultExtension)),
      fileName_(std::move(fileName)),
      filter_(std::move(filter)),
      parent_(parent) {}

int FileDialog::DoModal() {
  QFileDialog dialog(parent_);
  dialog.setObjectName(open_ ? QStringLiteral("openFileDialog")
                             : QStringLiteral("saveFileDialog"));
  // The widget-based dialog behaves the same on every desktop and under test.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(open_ ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(open_ ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // Saving back over the file that was opened is the everyday case; the save
  // dialogs of the tool do not ask before replacing a file.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  if (!title_.isEmpty()) dialog.setWindowTitle(title_);
  dialog.setDefaultSuffix(defaultExtension_);
  dialog.setNameFilters(NameFiltersFromFilterString(filter_));
  if (!fileName_.isEmpty()) dialog.selectFile(fileName_);
  if (dialog.exec() != QDialog::Accepted) return IDCANCEL;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return IDCANCEL;
  pathName_ = chosen.first();
  return IDOK;
}

}  // namespace veld
