/*
 * Keeps one settings entry per kind of dialog; both methods take the entry's name from the same
 * helper, so what one stores the other finds.
 */
#include "app/dialog_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace veld {

namespace {

QString Key(DialogFolders::Kind kind) {
  return kind == DialogFolders::Kind::kImages ? QStringLiteral("folders/images")
                                              : QStringLiteral("folders/annotations");
}

}  // namespace

QString DialogFolders::StartFolder(Kind kind) const {
  const QString folder = QSettings().value(Key(kind)).toString();
  return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::currentPath();
}

void DialogFolders::Remember(Kind kind, const QString& chosenFile) {
  // Only the folder is stored: /data/a/p1.png is kept as /data/a.
  QSettings().setValue(Key(kind), QFileInfo(chosenFile).absolutePath());
}

}  // namespace veld
