// The region-type dialog as the marking core asks for a type: one modal
// SelectType over the main dialog per choice.
#ifndef VELD_APP_TYPE_DIALOG_CHOOSER_H_
#define VELD_APP_TYPE_DIALOG_CHOOSER_H_

#include "marking/type_chooser.h"

class QWidget;

namespace veld {

class TypeDialogChooser : public TypeChooser {
 public:
  // `owner` (not owned) is the window the dialog is centred over.
  explicit TypeDialogChooser(QWidget* owner) : owner_(owner) {}

  // Confirmed only by the dialog's OK.
  TypeChoice ChooseType() override;

 private:
  QWidget* owner_;
};

}  // namespace veld

#endif  // VELD_APP_TYPE_DIALOG_CHOOSER_H_
