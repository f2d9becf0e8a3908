// The geometry of editing a box where it stands: which part of a selected
// box the pointer is over (a corner, an edge's middle, the inside), and the
// box a drag or a key makes of it, in the page's own pixels. A region that
// is a polygon follows its box: a move moves all its points, a resize scales
// them into the new box.
#ifndef VELD_MARKING_BOX_EDIT_H_
#define VELD_MARKING_BOX_EDIT_H_

#include <opencv2/core.hpp>
#include <vector>

namespace veld {

// A part of a box that a drag can take: a handle (its four corners and the
// middles of its four edges) or its inside. kNone is off the box.
enum class BoxPart {
  kNone,
  kInside,
  kTopLeft,
  kTop,
  kTopRight,
  kRight,
  kBottomRight,
  kBottom,
  kBottomLeft,
  kLeft,
};

// How far from a handle's point, in window pixels, the pointer still takes it.
inline constexpr int kHandleReach = 5;

// The smallest width and height a box keeps under a resize: the hit test is
// strict, so a box needs a pixel between its borders to be selected again.
inline constexpr int kMinBoxSpan = 2;

// The part of `box` under `at`, both in the same pixels (the window's, so
// that a handle is as easy to take at every zoom). `box` is as BoundingBox
// gives it: its sides at x, x + width, y, y + height. A handle is taken within
// `reach` of its point (a square), corners before edge middles; a small box's
// reach shrinks so that its inside stays to be taken. The inside is strictly
// inside the box, as the hit test that selects it.
BoxPart BoxPartAt(const cv::Rect& box, cv::Point at, int reach = kHandleReach);

// Whether `part` is a handle (a resize) rather than the inside (a move).
bool IsHandle(BoxPart part);

// The box (image pixels) that a drag of `part` of `box` by `delta` (image
// pixels) makes on a page of `page` pixels. The inside moves the whole box;
// a corner moves its two sides, an edge's middle its one. A side stops at
// the page's edge (where the box already reaches beyond the edge, it may go
// no farther out), and a resized box keeps kMinBoxSpan: a side dragged over
// the opposite one stops short of it. kNone gives `box` unchanged.
cv::Rect DraggedBox(const cv::Rect& box, BoxPart part, cv::Point delta, cv::Size page);

// What an arrow key does to a selected box.
enum class BoxKey { kMove, kGrow, kShrink };

// The box that an arrow key in direction `direction` (one of (-1, 0), (1, 0),
// (0, -1), (0, 1)) makes of `box`, by `step` image pixels: kMove moves it,
// kGrow moves the side the arrow points to outwards, kShrink moves that same
// side inwards, each within the page as DraggedBox keeps it.
cv::Rect KeyedBox(const cv::Rect& box, cv::Point direction, BoxKey key, int step, cv::Size page);

// `points` taken from box `from` into box `to` (both as BoundingBox gives
// them): moved by the difference of their top-left corners and scaled by the
// ratio of their sizes, rounded to the nearest pixel. A box's four corners
// become the new box's corners; a side of no length maps to the new side.
std::vector<cv::Point> PointsInBox(const std::vector<cv::Point>& points, const cv::Rect& from,
                                   const cv::Rect& to);

// `points` moved by `offset` and then each taken to the nearest pixel of a
// page of `page` pixels (0 .. width - 1, 0 .. height - 1): a copy pasted
// onto a page, or duplicated beside its region.
std::vector<cv::Point> PointsOnPage(const std::vector<cv::Point>& points, cv::Point offset,
                                    cv::Size page);

// How many image pixels one view pixel is, `imagePerView` of them (the ratio
// of a page's pixels to the window's), for a nudge: rounded, at least 1.
int NudgeStep(double imagePerView);

// A drag of `viewDelta` window pixels in image pixels, at `imagePerView`
// image pixels per window pixel along each axis, rounded.
cv::Point ImageDelta(cv::Point viewDelta, cv::Point2d imagePerView);

}  // namespace veld

#endif  // VELD_MARKING_BOX_EDIT_H_
