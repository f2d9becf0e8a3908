// The way from an image's own pixels onto the canvas: the rule by which the
// canvas draws every region that it was not marked on (read from a file,
// marked in the page view, snapped to its ink, or marked on another tiling).
#ifndef VELD_VIEWS_IMAGE_TO_CANVAS_H_
#define VELD_VIEWS_IMAGE_TO_CANVAS_H_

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

}  // namespace veld

#endif  // VELD_VIEWS_IMAGE_TO_CANVAS_H_
