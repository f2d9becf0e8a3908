#include "views/split_regions.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "model/coordinate_range.h"
#include "views/grid_layout.h"

namespace veld {

std::vector<cv::Point> ScaleCellPoints(const std::vector<cv::Point>& points,
                                       cv::Size cellSize, cv::Size imageSize) {
  // The ratio first, then the product: x * W / w can differ by one.
  const double rx = static_cast<double>(imageSize.width) / cellSize.width;
  const double ry = static_cast<double>(imageSize.height) / cellSize.height;
  std::vector<cv::Point> scaled;
  scaled.reserve(points.size());
  for (const cv::Point& p : points) {
    scaled.emplace_back(ClampedCoordinate(p.x * rx), ClampedCoordinate(p.y * ry));
  }
  return scaled;
}

int PageOfRegion(const Region& region, const ImageGrid& grid) {
  const int n = grid.size();
  const GridLayout layout = ComputeGridLayout(n);
  if (layout.columns == 0 || region.regionPoints.empty()) return -1;
  const cv::Point first = region.regionPoints.front();
  // Truncating divisions, as the cells have always been found: a first point
  // just left of or above the canvas still counts as in the first cell.
  const int k = (first.y / layout.cellHeight) * layout.columns + first.x / layout.cellWidth;
  // A cell after the last image holds no image.
  return k >= 0 && k < n ? k : -1;
}

std::vector<cv::Point> RegionPointsInImage(const Region& region, const ImageGrid& grid, int k) {
  // Relative to the cell's origin, not modulo the cell size: a point past
  // the cell (only loaded regions have such points; marked boxes are
  // clipped to their page) stays past its image instead of folding back
  // onto it somewhere else.
  const GridLayout layout = ComputeGridLayout(grid.size());
  const cv::Point origin = layout.CellOrigin(k);
  std::vector<cv::Point> inCell;
  inCell.reserve(region.regionPoints.size());
  for (const cv::Point& p : region.regionPoints) inCell.push_back(p - origin);
  return ScaleCellPoints(inCell, cv::Size(layout.cellWidth, layout.cellHeight),
                         cv::Size(grid.imageWidths[k], grid.imageHeights[k]));
}

std::vector<ImageAnnotation> SplitRegionsByImage(const ImageAnnotation& canvasAnnotation,
                                                 const ImageGrid& grid) {
  const int n = grid.size();
  std::vector<ImageAnnotation> split(n);
  for (int i = 0; i < n; ++i) {
    split[i].imageName = grid.imageNames[i];
    split[i].imageHeight = std::to_string(grid.imageHeights[i]);
    split[i].imageWidth = std::to_string(grid.imageWidths[i]);
  }
  for (const Region& region : canvasAnnotation.regions) {
    const int k = PageOfRegion(region, grid);
    if (k < 0) continue;
    Region converted = region;
    converted.regionPoints = RegionPointsInImage(region, grid, k);
    converted.markedOn.reset();
    split[k].regions.push_back(std::move(converted));
  }
  return split;
}

}  // namespace veld
