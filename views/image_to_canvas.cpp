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

}  // namespace veld
