#include "toolkit/file_dialog.h"

#include <algorithm>
#include <utility>

#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

#include "toolkit/dialog.h"

namespace veld {

namespace {

// Qt adds its default suffix to every typed name without a dot, also to one
// that exists as typed ("myfile" becomes "myfile.jpg", which is then not
// found). So Qt is given the suffix only while the typed name calls for it by
// WithDefaultExtension, and looks at the name again whenever that changes:
// its button, the file it picks in its list and the name it accepts follow.
class TypedNameDialog : public QFileDialog {
 public:
  TypedNameDialog(QWidget* parent, QString extension)
      : QFileDialog(parent), extension_(std::move(extension)) {}

  // Starts following the typed name; the dialog's widgets must exist.
  void FollowTypedName() {
    name_ = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name_ == nullptr) return;
    if (fileMode() == QFileDialog::ExistingFile) {
      // After Qt's own look at the text, which is connected first.
      connect(name_, &QLineEdit::textChanged, this, [this] { EnableForExistingFile(); });
    }
    if (extension_.isEmpty()) return;
    connect(name_, &QLineEdit::textChanged, this, [this] { UpdateSuffix(); });
    connect(this, &QFileDialog::directoryEntered, this, [this] { UpdateSuffix(); });
  }

  void accept() override {
    if (name_ == nullptr || extension_.isEmpty()) {
      QFileDialog::accept();
      return;
    }
    UpdateSuffix();  // the folder may have changed since the name was typed
    const QString typed = TypedPath();
    const QString completed = WithDefaultExtension(typed, extension_);
    // Qt adds nothing when there is a dot anywhere in what was typed, also in
    // a folder's name: then the completed path is put in the field itself.
    if (typed.isEmpty() || completed == typed || !ExpandedText().contains(QLatin1Char('.'))) {
      QFileDialog::accept();
      return;
    }
    const QString asTyped = name_->text();
    name_->setText(completed);
    QFileDialog::accept();
    if (isVisible() && name_->text() == completed) name_->setText(asTyped);
  }

 private:
  // The field's text with a leading "~" taken for the home folder, as Qt
  // takes it.
  QString ExpandedText() const {
    const QString text = name_->text();
    if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/"))) {
      return QDir::homePath() + text.mid(1);
    }
    return text;
  }

  // The one path typed in the field, or "" for none or several ("a" "b").
  QString TypedPath() const {
    const QString text = ExpandedText();
    if (text.isEmpty() || text.contains(QLatin1Char('"'))) return QString();
    return directory().absoluteFilePath(text);
  }

  // Qt disables its button for a typed file of the folder it shows that the
  // file type hides ("scan" under "*.jpg") or its list leaves out (a pipe),
  // though it opens such a file when asked: what is there and is no folder
  // can be chosen, and the command says what it makes of it.
  void EnableForExistingFile() {
    const QString typed = TypedPath();
    const QFileInfo file(typed);
    if (typed.isEmpty() || !file.exists() || file.isDir()) return;
    auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (buttons == nullptr) return;
    if (QPushButton* open = buttons->button(QDialogButtonBox::Open)) open->setEnabled(true);
  }

  void UpdateSuffix() {
    const QString typed = TypedPath();
    const QString suffix =
        !typed.isEmpty() && WithDefaultExtension(typed, extension_) != typed ? extension_
                                                                              : QString();
    if (suffix == defaultSuffix()) return;
    setDefaultSuffix(suffix);
    // Qt has looked at the text with the old suffix; it looks again.
    emit name_->textChanged(name_->text());
  }

  QString extension_;
  QLineEdit* name_ = nullptr;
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

int NameFilterPosition(const QStringList& filters, const QString& selected) {
  const int whole = static_cast<int>(filters.indexOf(selected));
  if (whole >= 0) return whole;
  // Qt shows an entry as its filter without the last parenthesis, its blanks
  // simplified.
  for (int i = 0; i < filters.size(); ++i) {
    const int patterns = static_cast<int>(filters[i].lastIndexOf(QLatin1Char('(')));
    if (patterns > 0 && filters[i].left(patterns).simplified() == selected) return i;
  }
  return -1;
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
  if (!directory_.isEmpty()) dialog.setDirectory(directory_);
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
  dialog.FollowTypedName();
  if (!title_.isEmpty()) dialog.setWindowTitle(title_);
  const QStringList filters = NameFiltersFromFilterString(filter_);
  dialog.setNameFilters(filters);
  if (selectedFilter_ > 0 && selectedFilter_ < filters.size()) {
    dialog.selectNameFilter(filters[selectedFilter_]);
  }
  const QFileInfo initial(fileName_);
  auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (!fileName_.isEmpty() && initial.isAbsolute() && name != nullptr) {
    // Only the name in its field, not selected in the list: the list, once
    // it is read in the background, would put its selection back into the
    // field over a name typed meanwhile.
    dialog.setDirectory(initial.absolutePath());
    name->setText(initial.fileName());
  } else if (!fileName_.isEmpty()) {
    dialog.selectFile(fileName_);
  }
  QString chosen;
  QObject::connect(&dialog, &QFileDialog::fileSelected,
                   [&chosen](const QString& file) { chosen = file; });
  if (dialog.exec() != QDialog::Accepted || chosen.isEmpty()) return IDCANCEL;
  pathName_ = chosen;
  // The first entry when Qt names none (a dialog without filters).
  selectedFilter_ = std::max(0, NameFilterPosition(filters, dialog.selectedNameFilter()));
  return IDOK;
}

}  // namespace veld
