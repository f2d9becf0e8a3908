/*
 * Turns key presses into edits of the selected region and maps box parts to cursor shapes. The key
 * handler tries arrows, Tab, the Ctrl letters and the Alt letters in that order, and the first
 * group that matches decides the answer. It keeps no state: the marker does the work, and false
 * hands the key back to the caller.
 */
#include "app/image_edit_keys.h"

#include "marking/region_marker.h"
#include "model/region_types.h"

namespace veld {

namespace {

constexpr int kShiftStep = 10;  // view pixels of Shift+arrow

// Image y grows downwards, so Up is -1. For other keys `direction` is left as it was.
bool ArrowDirection(int key, cv::Point* direction) {
  switch (key) {
    case Qt::Key_Left: *direction = cv::Point(-1, 0); return true;
    case Qt::Key_Right: *direction = cv::Point(1, 0); return true;
    case Qt::Key_Up: *direction = cv::Point(0, -1); return true;
    case Qt::Key_Down: *direction = cv::Point(0, 1); return true;
    default: return false;
  }
}

}  // namespace

bool HandleImageEditKey(RegionMarker& marker, int key, Qt::KeyboardModifiers modifiers) {
  const bool ctrl = modifiers & Qt::ControlModifier;
  const bool shift = modifiers & Qt::ShiftModifier;
  const bool alt = modifiers & Qt::AltModifier;
  cv::Point direction;
  if (ArrowDirection(key, &direction)) {
    if (alt || marker.state() != kSelected || !marker.selection().valid()) return false;
    if (ctrl) {
      // Ctrl changes the box by one pixel at a time; the larger step is for moves alone.
      marker.NudgeSelection(direction, shift ? BoxKey::kShrink : BoxKey::kGrow, 1);
    } else {
      marker.NudgeSelection(direction, BoxKey::kMove, shift ? kShiftStep : 1);
    }
    return true;
  }
  if (!ctrl && !alt && (key == Qt::Key_Tab || key == Qt::Key_Backtab)) {
    // Qt usually reports Shift+Tab as Key_Backtab, so either sign of Shift steps back.
    marker.SelectNext(key == Qt::Key_Backtab || shift ? -1 : +1);
    return true;
  }
  if (ctrl && !alt && !shift) {
    switch (key) {
      case Qt::Key_C: marker.CopyRegions(); return true;
      case Qt::Key_V: marker.PasteRegions(); return true;
      case Qt::Key_D: marker.DuplicateSelection(); return true;
      default: return false;
    }
  }
  if (alt && !ctrl && key >= Qt::Key_A && key <= Qt::Key_Z) {
    // Qt's letter keys are consecutive: Key_C gives 'a' + 2, which is 'c'. A letter without a type
    // is not taken.
    const int type = RegionTypeOfKey(static_cast<char>('a' + (key - Qt::Key_A)));
    if (type < 0) return false;
    marker.RetypeSelection(type);
    return true;
  }
  return false;
}

Qt::CursorShape PointerShapeFor(BoxPart part) {
  switch (part) {
    case BoxPart::kTopLeft:
    case BoxPart::kBottomRight: return Qt::SizeFDiagCursor;
    case BoxPart::kTopRight:
    case BoxPart::kBottomLeft: return Qt::SizeBDiagCursor;
    case BoxPart::kLeft:
    case BoxPart::kRight: return Qt::SizeHorCursor;
    case BoxPart::kTop:
    case BoxPart::kBottom: return Qt::SizeVerCursor;
    case BoxPart::kInside: return Qt::SizeAllCursor;
    case BoxPart::kNone: break;
  }
  return Qt::ArrowCursor;
}

}  // namespace veld
