#include "views/image_to_canvas.h"

#include <cmath>
#include <utility>

#include "model/coordinate_range.h"
#include "views/grid_layout.h"

namespace veld {

namespace {

// Truncates toward zero into a coordinate; false when it lies farther than
// kMaxCoordinate from 0.
bool ToCoordinate(double value, int* coordinate) {
  const double truncated = std::trunc(value);
  if (!(std::fabs(truncated) <= kMaxCoordinate)) return false;  // also NaN
  *coordinate = static_cast<int>(truncated);
  return true;
}

}  // namespace

bool ImagePointToCell(cv::Point point, cv::Size cellSize, double imageWidth, double imageHeight,
                      cv::Point* cell) {
  const double ratioY = imageHeight / cellSize.height;
  const double ratioX = imageWidth / cellSize.width;
  cv::Point result;
  if (!ToCoordinate(point.x / ratioX, &result.x) || !ToCoordinate(point.y / ratioY, &result.y)) {
    return false;
  }
  *cell = result;
  return true;
}

std::shared_ptr<const LoadedOrigin> ExactImagePoints(const ImageGrid& grid, int k,
                                                     std::vector<cv::Point> imagePoints) {
  if (k < 0 || k >= grid.size()) return nullptr;
  const GridLayout layout = ComputeGridLayout(grid.size());
  const cv::Size cellSize(layout.cellWidth, layout.cellHeight);
  const cv::Point origin = layout.CellOrigin(k);
  std::vector<cv::Point> canvasPoints;
  canvasPoints.reserve(imagePoints.size());
  for (const cv::Point& point : imagePoints) {
    cv::Point inCell;
    if (!ImagePointToCell(point, cellSize, grid.imageWidths[k], grid.imageHeights[k], &inCell)) {
      return nullptr;
    }
    canvasPoints.push_back(inCell + origin);
  }
  auto image = std::make_shared<LoadedImage>();
  image->imageIndex = k;
  image->imageName = grid.imageNames[k];
  image->statedWidth = grid.imageWidths[k];
  image->statedHeight = grid.imageHeights[k];
  return std::make_shared<const LoadedOrigin>(
      LoadedOrigin{std::move(image), std::move(imagePoints), std::move(canvasPoints)});
}

}  // namespace veld
