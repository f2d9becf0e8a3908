// The grid layout rule that relates the canvas to the opened images. Tiling,
// the split into image pixels and the loading of annotation files all use this
// one function, so they always agree on the cells.
#ifndef VELD_VIEWS_GRID_LAYOUT_H_
#define VELD_VIEWS_GRID_LAYOUT_H_

#include <opencv2/core.hpp>


namespace veld {

// Size of the canvas area in pixels; the tiling never exceeds it.
inline constexpr int kCanvasWidth = 600;
inline constexpr int kCanvasHeight = 800;

struct GridLayout {
  int columns = 0;     // R: truncated square root of n
  int rows = 0;        // K: n / R, plus one for a remainder
  int cellWidth = 0;   // canvas width / R
  int cellHeight = 0;  // canvas height / K

  int canvasWidth() const { return columns * cellWidth; }
  int canvasHeight() const { return rows * cellHeight; }
  int cellCount() const { return columns * rows; }
  // Column and row of image m (counted from 0 in opening order).
  int ColumnOf(int m) const { return m % columns; }
  int RowOf(int m) const { return m / columns; }
  // Top-left canvas pixel of the cell of image m.
  cv::Point CellOrigin(int m) const {
    return cv::Point(ColumnOf(m) * cellWidth, RowOf(m) * cellHeight);
  }
  // The canvas pixels of the cell of image m.
  cv::Rect CellRect(int m) const { return cv::Rect(CellOrigin(m), cv::Size(cellWidth, cellHeight)); }
};

// Layout for n images on a canvas area of the given size (pixels). For n <= 0
// every quantity is 0: callers must treat a zero column count as "no cells"
// rather than divide by it.
GridLayout ComputeGridLayout(int n, int canvasWidth = kCanvasWidth,
                             int canvasHeight = kCanvasHeight);

// The image (0..n-1) whose cell holds canvas pixel `point` in the layout of n
// images; -1 when the point lies outside the canvas or in a cell after the
// last image (an empty cell), and for n <= 0.
int PageAt(cv::Point point, int n);

}  // namespace veld

#endif  // VELD_VIEWS_GRID_LAYOUT_H_
