#include "app/type_dialog_chooser.h"

#include "app/select_type.h"

namespace veld {

TypeChoice TypeDialogChooser::ChooseType() {
  SelectType dialog(owner_);
  const int result = dialog.DoModal();
  return TypeChoice{dialog.m_selectedType, result == IDOK};
}

}  // namespace veld
