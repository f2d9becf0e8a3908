// Boxes and grids of opened images of given sizes, for tests of marking,
// splitting and loading regions.
#ifndef VELD_TESTS_SUPPORT_REGIONS_H_
#define VELD_TESTS_SUPPORT_REGIONS_H_

#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "model/records.h"
#include "views/tiling.h"

namespace veld::testing {

// The corners of a box as a marked region holds them: clockwise from the
// top-left.
inline std::vector<cv::Point> Corners(int left, int top, int right, int bottom) {
  return {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

// The grid of plain grey images of the given names and sizes (width x
// height), opened in that order.
inline ImageGrid GridOf(const std::vector<std::pair<std::string, cv::Size>>& images) {
  ImageGrid grid;
  for (const auto& [name, size] : images) {
    grid = AppendImage(grid.images, grid.imageNames,
                       cv::Mat(size, CV_8UC3, cv::Scalar(90, 90, 90)), name);
  }
  return grid;
}

// The same for images named "page_0.jpg", "page_1.jpg", ... in order.
inline ImageGrid GridOfSizes(const std::vector<cv::Size>& sizes) {
  std::vector<std::pair<std::string, cv::Size>> images;
  for (const cv::Size& size : sizes) {
    images.emplace_back("page_" + std::to_string(images.size()) + ".jpg", size);
  }
  return GridOf(images);
}

}  // namespace veld::testing

#endif  // VELD_TESTS_SUPPORT_REGIONS_H_
