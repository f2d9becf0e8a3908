// Where windows of the tool go on the screen: the image window beside the
// main dialog, the type dialog near the cursor but off the box it is asked
// for. All rectangles are frames (window and decoration) in the pixels of the
// virtual desktop; the free area is the screen without panels and docks.
#ifndef VELD_TOOLKIT_WINDOW_PLACEMENT_H_
#define VELD_TOOLKIT_WINDOW_PLACEMENT_H_

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace veld {

// Pixels left between a window and what it stands beside.
inline constexpr int kPlacementGap = 8;

// `wanted` moved as little as possible so that a frame of `size` there lies
// wholly in `freeArea`; a frame larger than the area keeps its top-left
// corner in it.
QPoint KeepInside(QPoint wanted, QSize size, const QRect& freeArea);

// Where a window goes beside an anchor window, and where the anchor goes.
struct PairPlacement {
  QPoint anchor;  // top-left corner of the anchor's frame
  QPoint window;  // top-left corner of the window's frame
};

// A frame of `size` beside `anchor`, both wholly in `freeArea` and not
// overlapping: to the anchor's right, top edges level, or else to its left,
// below it, above it, with the anchor where it is. Where none of these fits
// but the two fit side by side (or else one above the other), the anchor
// moves just enough to make room on its right (or below it). Where not even
// that fits, the window goes right of the anchor, moved into the free area
// over part of it.
PairPlacement PlaceBeside(const QRect& anchor, QSize size, const QRect& freeArea);

// Where an anchor of `anchorSize` starts so that a window of `windowSize`
// fits beside it later: the two side by side, centred in `freeArea` (or as
// near as the area allows), the anchor on the left, top edges level.
QPoint PlaceAnchorForPair(QSize anchorSize, QSize windowSize, const QRect& freeArea);

// The top-left corner of a frame of `size` close to `cursor`, wholly in
// `freeArea` and not overlapping `keepClear` (the box a choice is made for;
// may be empty): of the places beside the box - right, left, below, above,
// each level with the cursor - the one nearest to the cursor. Where none
// fits, centred on the cursor inside the free area.
QPoint PlaceNear(QPoint cursor, const QRect& keepClear, QSize size, const QRect& freeArea);

// The size of the frame the window system will give `window` (not shown yet)
// by the frame of `shown`, a window of the same kind already on screen.
QSize FrameSizeLike(const QWidget* shown, QSize clientSize);

// The free area of the screen that `widget` is on.
QRect FreeAreaOf(const QWidget* widget);

}  // namespace veld

#endif  // VELD_TOOLKIT_WINDOW_PLACEMENT_H_
