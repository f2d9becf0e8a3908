// Tiling of the opened images into one canvas, by the grid layout rule.
#ifndef VELD_VIEWS_TILING_H_
#define VELD_VIEWS_TILING_H_

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "model/records.h"
#include "views/grid_layout.h"

namespace veld {

// Returns a new CV_8UC3 canvas of (columns x cell width) by (rows x cell height)
// pixels in which image m is stretched (linear interpolation) to exactly the
// cell of image m; cells without an image are black. The sources are not
// changed. Returns an empty image for an empty list. An image that is empty or
// not CV_8UC3 leaves its cell black instead of failing.
cv::Mat TileImages(const std::vector<cv::Mat>& images);

// A black canvas for `layout` (CV_8UC3, empty for no columns), and image m
// stretched into its cell of it as TileImages does: so a canvas can be tiled
// one image at a time, each let go once it is in its cell.
cv::Mat BlackCanvas(const GridLayout& layout);
void TileInto(cv::Mat& canvas, const GridLayout& layout, int m, const cv::Mat& image);

// Returns a new grid holding `images` and `imageNames` with `image` and `name`
// appended, widths and heights taken from the images themselves, and the canvas
// tiled anew. `image` must be a non-empty CV_8UC3 image.
ImageGrid AppendImage(std::vector<cv::Mat> images,
                      std::vector<std::string> imageNames, cv::Mat image,
                      std::string name);

}  // namespace veld

#endif  // VELD_VIEWS_TILING_H_
