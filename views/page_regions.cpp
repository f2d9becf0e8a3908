#include "views/page_regions.h"

#include <algorithm>
#include <cstdlib>

#include "views/draw_regions.h"
#include "views/split_regions.h"

namespace veld {

std::vector<PageRegion> RegionsOnPage(const ImageAnnotation& canvasAnnotation,
                                      const ImageGrid& grid, int page) {
  std::vector<PageRegion> onPage;
  if (page < 0 || page >= grid.size()) return onPage;
  const auto& regions = canvasAnnotation.regions;
  for (int i = 0; i < static_cast<int>(regions.size()); ++i) {
    if (PageOfRegion(regions[i], grid) != page) continue;
    Region inImage(regions[i].regionType, regions[i].regionID,
                   RegionPointsInImage(regions[i], grid, page));
    onPage.push_back(PageRegion{i, std::move(inImage)});
  }
  return onPage;
}

int FindPageRegionAt(cv::Point at, const std::vector<PageRegion>& regions) {
  for (const PageRegion& each : regions) {
    cv::Rect box;
    if (!BoundingBox(each.region.regionPoints, &box)) continue;
    if (box.x < at.x && at.x < box.x + box.width && box.y < at.y && at.y < box.y + box.height) {
      return each.position;
    }
  }
  return -1;
}

bool MarkPageBox(cv::Point first, cv::Point second, cv::Size imageSize,
                 std::vector<cv::Point>* corners) {
  if (!cv::Rect(cv::Point(0, 0), imageSize).contains(first)) return false;
  const cv::Point clipped(std::clamp(second.x, 0, imageSize.width - 1),
                          std::clamp(second.y, 0, imageSize.height - 1));
  if (std::abs(clipped.x - first.x) < 2 || std::abs(clipped.y - first.y) < 2) return false;
  *corners = BoxCorners(first, clipped);
  return true;
}

}  // namespace veld
