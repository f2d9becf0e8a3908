#include "app/type_dialog_chooser.h"

#include <QCursor>

#include "app/select_type.h"
#include "toolkit/window_placement.h"

namespace veld {

TypeChoice TypeDialogChooser::ChooseType() {
  SelectType dialog(owner_);
  if (keepClear_) {
    // Moved before it shows: Qt then leaves it where it was put.
    const QSize frame = FrameSizeLike(owner_, dialog.size());
    dialog.move(PlaceNear(QCursor::pos(), keepClear_(), frame, FreeAreaOf(owner_)));
  }
  const int result = dialog.DoModal();
  return TypeChoice{dialog.m_selectedType, result == IDOK};
}

}  // namespace veld
