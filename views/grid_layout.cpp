/*
 * Splits the canvas into equal cells with truncating integer division, and finds a pixel's image
 * by recomputing that split.
 */
#include "views/grid_layout.h"

#include <cmath>

namespace veld {

GridLayout ComputeGridLayout(int n, int canvasWidth, int canvasHeight) {
  GridLayout layout;
  if (n <= 0) return layout;
  layout.columns = static_cast<int>(std::sqrt(static_cast<double>(n)));
  // 7 images give 2 columns and 3 + 1 rows.
  layout.rows = n / layout.columns + (n % layout.columns > 0 ? 1 : 0);
  layout.cellWidth = canvasWidth / layout.columns;
  layout.cellHeight = canvasHeight / layout.rows;
  return layout;
}

int PageAt(cv::Point point, int n) {
  const GridLayout layout = ComputeGridLayout(n);
  // Tested before dividing, since -5 / 300 truncates to column 0.
  if (layout.columns == 0 || point.x < 0 || point.y < 0) return -1;
  const int column = point.x / layout.cellWidth;
  const int row = point.y / layout.cellHeight;
  // 50 images make 7 columns of 85 pixels, so x = 597 gives column 7.
  if (column >= layout.columns || row >= layout.rows) return -1;
  const int page = row * layout.columns + column;
  return page < n ? page : -1;
}

}  // namespace veld
