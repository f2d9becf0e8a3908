/*
 * Turns regions marked on the tiled canvas into one annotation per grid image, in that image's own
 * pixels. A region's first point picks the cell, its points become offsets within a cell, and
 * these are scaled to the image size.
 */
#include "workspace/split_regions.h"

#include <string>

#include "workspace/grid_layout.h"

namespace veld {

// Casting drops the fraction: with a cell 300 wide and an image 2400 wide, x = 299 gives 2392.
// Both sides of cellSize must be nonzero.
std::vector<cv::Point> ScaleCellPoints(const std::vector<cv::Point>& points,
                                       cv::Size cellSize, cv::Size imageSize) {
  // The ratio first, then the product: x * W / w can differ by one.
  const double rx = static_cast<double>(imageSize.width) / cellSize.width;
  const double ry = static_cast<double>(imageSize.height) / cellSize.height;
  std::vector<cv::Point> scaled;
  scaled.reserve(points.size());
  for (const cv::Point& p : points) {
    scaled.emplace_back(static_cast<int>(p.x * rx), static_cast<int>(p.y * ry));
  }
  return scaled;
}

std::vector<ImageAnnotation> SplitRegionsByImage(const ImageAnnotation& canvasAnnotation,
                                                 const ImageGrid& grid) {
  const int n = grid.size();
  std::vector<ImageAnnotation> split(n);
  // Images without regions still get an entry with name and size.
  for (int i = 0; i < n; ++i) {
    split[i].imageName = grid.imageNames[i];
    split[i].imageHeight = std::to_string(grid.imageHeights[i]);
    split[i].imageWidth = std::to_string(grid.imageWidths[i]);
  }
  const GridLayout layout = ComputeGridLayout(n);
  if (layout.columns == 0) return split;  // no images, no cells
  const int cw = layout.cellWidth;
  const int ch = layout.cellHeight;
  for (const Region& region : canvasAnnotation.regions) {
    if (region.regionPoints.empty()) continue;
    const cv::Point first = region.regionPoints.front();
    // Cells count row by row: with 2 columns of 300 by 400 cells, (350, 450) gives 1 * 2 + 1 = 3.
    const int k = (first.y / ch) * layout.columns + first.x / cw;
    // A cell after the last image holds no image; there is no entry for it.
    if (k < 0 || k >= n) continue;
    std::vector<cv::Point> inCell;
    inCell.reserve(region.regionPoints.size());
    // In such cells (350, 450) becomes (50, 50).
    for (const cv::Point& p : region.regionPoints) inCell.emplace_back(p.x % cw, p.y % ch);
    // The copy keeps the region's other fields; only the points are replaced.
    Region converted = region;
    converted.regionPoints =
        ScaleCellPoints(inCell, cv::Size(cw, ch),
                        cv::Size(grid.imageWidths[k], grid.imageHeights[k]));
    split[k].regions.push_back(std::move(converted));
  }
  return split;
}

}  // namespace veld
