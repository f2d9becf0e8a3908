// The region-type dialog: seventeen radio buttons in one group (or
// DocLayNet's eleven classes, when that set is chosen) and an OK
// button that stays disabled until the first click on a type. A title bar
// to move it by, no Cancel button; Escape or the close box ends it. Each type has a letter of its own,
// underlined in its text: that letter, alone or with Alt, checks the type,
// and Enter then confirms it, so that a type is chosen without the mouse.
#ifndef VELD_APP_SELECT_TYPE_H_
#define VELD_APP_SELECT_TYPE_H_

#include <vector>

#include "app/type_set_setting.h"
#include "toolkit/dialog.h"
#include "ui_select_type_dialog.h"

class QAbstractButton;
class QKeyEvent;

namespace veld {

class SelectType : public Dialog {
  Q_OBJECT

 public:
  // `parent` (the main dialog) is the owner; the dialog is centred over it
  // unless moved before it shows.
  // `set` chooses the types offered: the seventeen, or DocLayNet's eleven.
  explicit SelectType(QWidget* parent = nullptr, TypeSet set = TypeSet::kSeventeen);

  // Number (1..17, or DocLayNet's id 1..11) of the radio button clicked
  // last; -1 before any click. Ending the dialog with Escape keeps it.
  int m_selectedType = -1;

 protected:
  // A type's letter alone checks that type.
  void keyPressEvent(QKeyEvent* event) override;
  // A type's Alt+letter checks it at once (Qt would take 100 ms to show the
  // press, and an Enter in that time would find OK still disabled).
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The radio buttons of the region types, placed by the table.
  void AddTypeRadios();
  // Checks the type of `radio` as a click on it does, and gives it the focus.
  void CheckByKey(QAbstractButton* radio);
  void OnTypeClicked(int radioId);

  Ui::SelectTypeDialog ui_;
  TypeSet set_;
  std::vector<int> radioIds_;  // of the types offered, in their order
};

}  // namespace veld

#endif  // VELD_APP_SELECT_TYPE_H_
