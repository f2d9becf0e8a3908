// The region-type dialog as the marking core asks for a type: one modal
// SelectType per choice, owned by the main dialog, opened near the cursor
// beside the box it is asked for.
#ifndef VELD_APP_TYPE_DIALOG_CHOOSER_H_
#define VELD_APP_TYPE_DIALOG_CHOOSER_H_

#include <functional>

#include <QRect>

#include "marking/type_chooser.h"

class QWidget;

namespace veld {

class TypeDialogChooser : public TypeChooser {
 public:
  // `owner` (not owned) owns each dialog; without KeepClear the dialog is
  // centred over it.
  explicit TypeDialogChooser(QWidget* owner) : owner_(owner) {}

  // `box` gives, when a dialog opens, the rectangle on the screen that the
  // dialog must not cover (the box just marked or the region retyped; empty
  // for none). The dialog then opens beside it, near the cursor.
  void KeepClear(std::function<QRect()> box) { keepClear_ = std::move(box); }

  // Confirmed only by the dialog's OK.
  TypeChoice ChooseType() override;

 private:
  QWidget* owner_;
  std::function<QRect()> keepClear_;
};

}  // namespace veld

#endif  // VELD_APP_TYPE_DIALOG_CHOOSER_H_
