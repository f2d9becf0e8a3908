/*
 * Finds the region under a click and turns two clicks into a box.
 */
#include "views/page_regions.h"

#include <algorithm>
#include <cstdlib>

#include "views/draw_regions.h"

namespace veld {

int FindPageRegionAt(cv::Point at, const std::vector<Region>& regions) {
  for (std::size_t i = 0; i < regions.size(); ++i) {
    cv::Rect box;
    if (!BoundingBox(regions[i].regionPoints, &box)) continue;
    // A box at x 10 of width 5 is hit from 11 to 14.
    if (box.x < at.x && at.x < box.x + box.width && box.y < at.y && at.y < box.y + box.height) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

bool MarkPageBox(cv::Point first, cv::Point second, cv::Size imageSize,
                 std::vector<cv::Point>* corners) {
  // Passing this also proves the page is at least 1 x 1, so the clamps get ordered bounds.
  if (!cv::Rect(cv::Point(0, 0), imageSize).contains(first)) return false;
  const cv::Point clipped(std::clamp(second.x, 0, imageSize.width - 1),
                          std::clamp(second.y, 0, imageSize.height - 1));
  if (std::abs(clipped.x - first.x) < 2 || std::abs(clipped.y - first.y) < 2) return false;
  *corners = BoxCorners(first, clipped);
  return true;
}

}  // namespace veld
