// The region-type dialog: seventeen radio buttons in one group and an OK
// button that stays disabled until the first click on a type. No title bar,
// no Cancel button; Escape ends it.
#ifndef VELD_APP_SELECT_TYPE_H_
#define VELD_APP_SELECT_TYPE_H_

#include "toolkit/dialog.h"
#include "ui_select_type_dialog.h"

namespace veld {

class SelectType : public Dialog {
  Q_OBJECT

 public:
  // `parent` (the main dialog) is the owner the dialog is centred over.
  explicit SelectType(QWidget* parent = nullptr);

  // Number (1..17) of the radio button clicked last; -1 before any click.
  // Ending the dialog with Escape keeps it.
  int m_selectedType = -1;

 private:
  void OnTypeClicked(int radioId);

  Ui::SelectTypeDialog ui_;
};

}  // namespace veld

#endif  // VELD_APP_SELECT_TYPE_H_
