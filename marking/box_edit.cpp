/*
 * Pure integer geometry for hit-testing and resizing a selected box. A pointer position is
 * resolved to a part, and that part with a pixel delta goes to DraggedBox, which holds the limits
 * for moves and resizes; KeyedBox turns an arrow key into the same call. PointsInBox then carries
 * a polygon's points from the old box into the new one. Nothing is stored between calls, so
 * results depend on the arguments alone.
 */
#include "marking/box_edit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace veld {

namespace {

// The limit is inclusive: a reach of 5 takes a square of 11 by 11 pixels.
bool Near(cv::Point at, cv::Point handle, int reach) {
  return std::abs(at.x - handle.x) <= reach && std::abs(at.y - handle.y) <= reach;
}

// The sides of a box, as BoundingBox puts them.
struct Sides {
  int left, top, right, bottom;
};

}  // namespace

BoxPart BoxPartAt(const cv::Rect& box, cv::Point at, int reach) {
  const int l = box.x, t = box.y, r = box.x + box.width, b = box.y + box.height;
  // Handles of a small box would cover all of it: its inside is kept.
  reach = std::min(reach, std::max(1, std::min(box.width, box.height) / 4));
  const int midX = l + box.width / 2, midY = t + box.height / 2;
  const struct {
    cv::Point point;
    BoxPart part;
  } handles[] = {
      {{l, t}, BoxPart::kTopLeft},    {{r, t}, BoxPart::kTopRight}, {{r, b}, BoxPart::kBottomRight},
      {{l, b}, BoxPart::kBottomLeft}, {{midX, t}, BoxPart::kTop},   {{r, midY}, BoxPart::kRight},
      {{midX, b}, BoxPart::kBottom},  {{l, midY}, BoxPart::kLeft},
  };
  // The first match wins, so the table's order settles overlaps. On a box 8 wide and high the
  // reach shrinks to 2, and a point 2 right of the top-left corner is near both that corner and
  // the top middle: the corner takes it.
  for (const auto& handle : handles) {
    if (Near(at, handle.point, reach)) return handle.part;
  }
  // A point on the border but out of reach of the handles is therefore kNone.
  if (l < at.x && at.x < r && t < at.y && at.y < b) return BoxPart::kInside;
  return BoxPart::kNone;
}

bool IsHandle(BoxPart part) { return part != BoxPart::kNone && part != BoxPart::kInside; }

cv::Rect DraggedBox(const cv::Rect& box, BoxPart part, cv::Point delta, cv::Size page) {
  const Sides old{box.x, box.y, box.x + box.width, box.y + box.height};
  // The right and bottom sides are themselves pixel positions here, so their limit is the last
  // pixel, not the page's size.
  const int maxX = page.width - 1, maxY = page.height - 1;
  Sides s = old;
  if (part == BoxPart::kNone) return box;
  if (part == BoxPart::kInside) {
    // Towards the page always; beyond its edge no farther than it was.
    const int dx = std::clamp(delta.x, std::min(0, -old.left), std::max(0, maxX - old.right));
    const int dy = std::clamp(delta.y, std::min(0, -old.top), std::max(0, maxY - old.bottom));
    return cv::Rect(box.x + dx, box.y + dy, box.width, box.height);
  }
  const bool left =
      part == BoxPart::kTopLeft || part == BoxPart::kLeft || part == BoxPart::kBottomLeft;
  const bool right =
      part == BoxPart::kTopRight || part == BoxPart::kRight || part == BoxPart::kBottomRight;
  const bool top = part == BoxPart::kTopLeft || part == BoxPart::kTop || part == BoxPart::kTopRight;
  const bool bottom =
      part == BoxPart::kBottomLeft || part == BoxPart::kBottom || part == BoxPart::kBottomRight;
  // Each bound holds the side where it is already: a side beyond the page
  // stays there, and a box thinner than the smallest span gets no thinner.
  if (left) {
    // Both bounds take in the old side, which keeps low <= high as std::clamp requires. From sides
    // 10 and 40, a drag by 50 asks for 60 and stops at 38. Measuring against the old right side is
    // sound because no part moves both.
    s.left = std::clamp(old.left + delta.x, std::min(old.left, 0),
                        std::max(old.left, old.right - kMinBoxSpan));
  }
  if (right) {
    s.right = std::clamp(old.right + delta.x, std::min(old.right, old.left + kMinBoxSpan),
                         std::max(old.right, maxX));
  }
  if (top) {
    s.top = std::clamp(old.top + delta.y, std::min(old.top, 0),
                       std::max(old.top, old.bottom - kMinBoxSpan));
  }
  if (bottom) {
    s.bottom = std::clamp(old.bottom + delta.y, std::min(old.bottom, old.top + kMinBoxSpan),
                          std::max(old.bottom, maxY));
  }
  return cv::Rect(s.left, s.top, s.right - s.left, s.bottom - s.top);
}

cv::Rect KeyedBox(const cv::Rect& box, cv::Point direction, BoxKey key, int step, cv::Size page) {
  const cv::Point delta = direction * step;
  if (key == BoxKey::kMove) return DraggedBox(box, BoxPart::kInside, delta, page);
  BoxPart side = BoxPart::kNone;
  if (direction.x < 0) side = BoxPart::kLeft;
  if (direction.x > 0) side = BoxPart::kRight;
  if (direction.y < 0) side = BoxPart::kTop;
  if (direction.y > 0) side = BoxPart::kBottom;
  // Shrinking reverses the delta but not the side: a right arrow with step 3 takes a right side at
  // 40 to 43 or to 37.
  return DraggedBox(box, side, key == BoxKey::kGrow ? delta : -delta, page);
}

std::vector<cv::Point> PointsInBox(const std::vector<cv::Point>& points, const cv::Rect& from,
                                   const cv::Rect& to) {
  const auto scaled = [](int value, int fromStart, int fromLength, int toStart, int toLength) {
    if (fromLength == 0) return toStart;
    // The product is taken in double, so large coordinates cannot overflow int. Rounding loses
    // detail when calls are chained: offset 10 in a width of 30 becomes 3 in 10, then 9 back in
    // 30.
    return toStart + static_cast<int>(std::lround(static_cast<double>(value - fromStart) *
                                                  toLength / fromLength));
  };
  std::vector<cv::Point> result;
  result.reserve(points.size());
  for (const cv::Point& p : points) {
    result.emplace_back(scaled(p.x, from.x, from.width, to.x, to.width),
                        scaled(p.y, from.y, from.height, to.y, to.height));
  }
  return result;
}

std::vector<cv::Point> PointsOnPage(const std::vector<cv::Point>& points, cv::Point offset,
                                    cv::Size page) {
  std::vector<cv::Point> result;
  result.reserve(points.size());
  for (const cv::Point& p : points) {
    // Points are clamped one by one, so a shape crossing the edge is flattened against it: on a
    // page 100 wide, 80 and 95 moved by 10 become 90 and 99. The inner max keeps the range valid
    // for an empty page.
    result.emplace_back(std::clamp(p.x + offset.x, 0, std::max(0, page.width - 1)),
                        std::clamp(p.y + offset.y, 0, std::max(0, page.height - 1)));
  }
  return result;
}

int NudgeStep(double imagePerView) {
  return std::max(1, static_cast<int>(std::lround(imagePerView)));
}

cv::Point ImageDelta(cv::Point viewDelta, cv::Point2d imagePerView) {
  // Halves round away from zero, so opposite drags match: 3 pixels at 2.5 give 8, and -3 give -8.
  // Unlike NudgeStep, a small drag may round to 0.
  return cv::Point(static_cast<int>(std::lround(viewDelta.x * imagePerView.x)),
                   static_cast<int>(std::lround(viewDelta.y * imagePerView.y)));
}

}  // namespace veld
