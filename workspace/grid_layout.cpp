/*
 * Derives a grid at least as tall as wide, in cells: seven images get two columns and four rows,
 * the last row partly filled.
 */
#include "workspace/grid_layout.h"

#include <cmath>

namespace veld {

GridLayout ComputeGridLayout(int n, int canvasWidth, int canvasHeight) {
  GridLayout layout;
  if (n <= 0) return layout;
  layout.columns = static_cast<int>(std::sqrt(static_cast<double>(n)));
  layout.rows = n / layout.columns + (n % layout.columns > 0 ? 1 : 0);
  layout.cellWidth = canvasWidth / layout.columns;
  layout.cellHeight = canvasHeight / layout.rows;
  return layout;
}

}  // namespace veld
