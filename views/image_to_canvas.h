// The way from an image's own pixels onto the canvas: the rule by which a
// load draws the regions of a file, and by which a region that holds exact
// image points (read from a file, marked in the page view, snapped to its
// ink) gets its place on the tiled canvas.
#ifndef VELD_VIEWS_IMAGE_TO_CANVAS_H_
#define VELD_VIEWS_IMAGE_TO_CANVAS_H_

#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "model/records.h"

namespace veld {

// `point` of an image of `imageWidth` x `imageHeight` pixels (the size a
// file states, or the real one) in the pixels of a cell of `cellSize`: the
// ratio (image size / cell size) is formed first and the coordinate divided
// by it, truncated toward zero, so 620 / (1240 / 600.0) is 299, not 300.
// False, *cell untouched, when the result lies farther than kMaxCoordinate
// from 0. Sizes must be positive.
bool ImagePointToCell(cv::Point point, cv::Size cellSize, double imageWidth, double imageHeight,
                      cv::Point* cell);

// The exact image points `imagePoints` of page k of `grid`, with the canvas
// points they are drawn at: ImagePointToCell by the page's real size, moved
// onto the page's cell. Regions that carry it keep these image points through
// the split and the save for as long as their canvas points are these.
// Null when k is no page of `grid` or a point lies too far off the page.
std::shared_ptr<const LoadedOrigin> ExactImagePoints(const ImageGrid& grid, int k,
                                                     std::vector<cv::Point> imagePoints);

}  // namespace veld

#endif  // VELD_VIEWS_IMAGE_TO_CANVAS_H_
