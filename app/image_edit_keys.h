// The keys of the image window that edit where a box stands or walk the
// regions, and the pointer's shape that tells what a drag would do.
#ifndef VELD_APP_IMAGE_EDIT_KEYS_H_
#define VELD_APP_IMAGE_EDIT_KEYS_H_

#include <QCursor>

#include "marking/box_edit.h"

namespace veld {

class RegionMarker;

// Handles `key` with `modifiers` when it is one of these, and says whether
// it took it:
// - with a region selected, the arrows move it by a pixel of the view,
//   Shift+arrow by ten, Ctrl+arrow grows it on that side, Ctrl+Shift+arrow
//   shrinks it there (without a selection they are left to pan the view);
// - Tab and Shift+Tab select the next and the previous region;
// - Ctrl+C copies, Ctrl+V pastes, Ctrl+D duplicates;
// - Alt and a type's letter (the one that checks it in the type dialog)
//   retypes the selected region at once.
bool HandleImageEditKey(RegionMarker& marker, int key, Qt::KeyboardModifiers modifiers);

// The pointer over the image window for what a left drag from there takes:
// resize arrows over a handle, the move cross inside a selected box, the
// arrow elsewhere.
Qt::CursorShape PointerShapeFor(BoxPart part);

}  // namespace veld

#endif  // VELD_APP_IMAGE_EDIT_KEYS_H_
