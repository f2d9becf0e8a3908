/*
 * Builds the tiled canvas in two steps, a black canvas sized by the layout and then one stretched
 * image per cell, so a skipped image simply leaves its cell black. TileImages runs both steps for
 * a whole list, and AppendImage collects images, names and sizes into a grid before tiling
 * everything again.
 */
#include "views/tiling.h"

#include <opencv2/imgproc.hpp>

#include "views/grid_layout.h"

namespace veld {

cv::Mat BlackCanvas(const GridLayout& layout) {
  if (layout.columns == 0) return cv::Mat();
  return cv::Mat(layout.canvasHeight(), layout.canvasWidth(), CV_8UC3, cv::Scalar(0, 0, 0));
}

void TileInto(cv::Mat& canvas, const GridLayout& layout, int m, const cv::Mat& image) {
  if (image.empty() || image.type() != CV_8UC3 || canvas.empty()) return;
  // Resizing straight into the cell gives the same pixels as resizing into
  // a copy and copying it over, without the extra buffer.
  cv::Mat cell = canvas(layout.CellRect(m));
  // `cell` shares the canvas's pixels and already has the requested size and type, so resize
  // writes into the canvas instead of allocating a new buffer.
  cv::resize(image, cell, cell.size(), 0, 0, cv::INTER_LINEAR);
}

cv::Mat TileImages(const std::vector<cv::Mat>& images) {
  const int n = static_cast<int>(images.size());
  if (n == 0) return cv::Mat();
  const GridLayout layout = ComputeGridLayout(n);
  cv::Mat canvas = BlackCanvas(layout);
  for (int m = 0; m < n; ++m) TileInto(canvas, layout, m, images[m]);
  return canvas;
}

ImageGrid AppendImage(std::vector<cv::Mat> images,
                      std::vector<std::string> imageNames, cv::Mat image,
                      std::string name) {
  ImageGrid grid;
  grid.images = std::move(images);
  grid.imageNames = std::move(imageNames);
  grid.imageNames.push_back(std::move(name));
  grid.images.push_back(std::move(image));
  // Sizes are collected after the push, so the new image's entry lands at the same index as its
  // name.
  for (const cv::Mat& each : grid.images) {
    grid.imageWidths.push_back(each.cols);
    grid.imageHeights.push_back(each.rows);
  }
  grid.canvas = TileImages(grid.images);
  return grid;
}

}  // namespace veld
