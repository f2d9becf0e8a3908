/*
 * Measures overlap on cv::Rect directly, using OpenCV's intersection, and finds the bounding box
 * of a list of points.
 */
#include "model/box_overlap.h"

#include <algorithm>

namespace veld {

double BoxIoU(const cv::Rect& a, const cv::Rect& b) {
  if (a.empty() || b.empty()) return 0.0;
  const double shared = static_cast<double>((a & b).area());
  if (shared <= 0.0) return 0.0;
  return shared / (static_cast<double>(a.area()) + static_cast<double>(b.area()) - shared);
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
  // A single point, or points in one row or column, give a box that BoxIoU counts as empty and
  // scores 0.
  return cv::Rect(left, top, right - left, bottom - top);
}

}  // namespace veld
