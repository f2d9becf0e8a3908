#include "app/type_dialog_chooser.h"

#include <QCursor>

#include "app/select_type.h"
#include "app/type_set_setting.h"
#include "model/doclaynet_types.h"
#include "model/region_types.h"
#include "toolkit/window_placement.h"

namespace veld {

TypeChoice TypeDialogChooser::ChooseType() {
  const TypeSet set = ChosenTypeSet();
  SelectType dialog(owner_, set);
  if (keepClear_) {
    // Moved before it shows: Qt then leaves it where it was put.
    const QSize frame = FrameSizeLike(owner_, dialog.size());
    dialog.move(PlaceNear(QCursor::pos(), keepClear_(), frame, FreeAreaOf(owner_)));
  }
  const int result = dialog.DoModal();
  TypeChoice choice{dialog.m_selectedType, result == IDOK};
  const int id = dialog.m_selectedType;
  if (set == TypeSet::kDocLayNet && id >= 1 && id <= kDocLayNetClassCount) {
    // The class's type: one of the seventeen by its number where it is one.
    const DocLayNetClass& entry = kDocLayNetClasses[id - 1];
    const RegionTypeEntry* type = FindRegionType(entry.typeName);
    choice.number = type != nullptr ? type->number : 0;
    if (type == nullptr) choice.typeName = entry.typeName;
  }
  return choice;
}

}  // namespace veld
