// The folder each kind of file dialog used last, remembered across runs in
// the tool's one settings file (QSettings: ~/.config/veld/veld.conf).
#ifndef VELD_APP_DIALOG_FOLDERS_H_
#define VELD_APP_DIALOG_FOLDERS_H_

#include <QString>

namespace veld {

class DialogFolders {
 public:
  // Page images, and annotation files (opened or saved).
  enum class Kind { kImages, kAnnotations };

  // The folder of the file last chosen in a dialog of `kind`, in this run or
  // an earlier one; the working folder when there is none or it is no folder
  // any more. (Qt's own dialog would start in the folder of any kind that it
  // visited last.)
  QString StartFolder(Kind kind) const;

  // Remembers the folder of `chosenFile` (an absolute path) for `kind`.
  void Remember(Kind kind, const QString& chosenFile);
};

}  // namespace veld

#endif  // VELD_APP_DIALOG_FOLDERS_H_
