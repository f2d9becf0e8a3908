/*
 * Reduces points to their bounding box and compares two boxes by shared area over covered area.
 * The cv::Rect overload converts its corners to Box and leaves the measure to the Box overload.
 */
#include "model/box_iou.h"

#include <algorithm>

namespace veld {

std::optional<Box> BoxOfPoints(const std::vector<cv::Point>& points) {
  if (points.empty()) return std::nullopt;
  Box box{double(points[0].x), double(points[0].y), double(points[0].x), double(points[0].y)};
  bool distinct = false;
  for (const cv::Point& point : points) {
    distinct = distinct || point != points[0];
    box.x0 = std::min(box.x0, double(point.x));
    box.y0 = std::min(box.y0, double(point.y));
    box.x1 = std::max(box.x1, double(point.x));
    box.y1 = std::max(box.y1, double(point.y));
  }
  // The same point repeated gives no box, but (5, 5) and (9, 5) give one of zero height and area.
  if (!distinct) return std::nullopt;
  return box;
}

double BoxIoU(const Box& a, const Box& b) {
  const double width = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
  const double height = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
  // Both sides are tested before multiplying: boxes apart on both axes give two negative lengths,
  // whose product would pass for a shared area.
  const double shared = width > 0 && height > 0 ? width * height : 0.0;
  const double covered = a.area() + b.area() - shared;
  // Two 10 by 10 boxes shifted by 5 along x share 50 and cover 150, giving 1/3.
  return covered > 0 ? shared / covered : 0.0;
}

double BoxIoU(const cv::Rect& a, const cv::Rect& b) {
  if (a.empty() || b.empty()) return 0.0;
  const auto box = [](const cv::Rect& r) {
    return Box{static_cast<double>(r.x), static_cast<double>(r.y),
               static_cast<double>(r.x) + r.width, static_cast<double>(r.y) + r.height};
  };
  return BoxIoU(box(a), box(b));
}

cv::Rect BoundingBoxOf(const std::vector<cv::Point>& points) {
  if (points.empty()) return cv::Rect();
  int left = points[0].x, right = points[0].x, top = points[0].y, bottom = points[0].y;
  for (const cv::Point& p : points) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  return cv::Rect(left, top, right - left, bottom - top);
}

}  // namespace veld
