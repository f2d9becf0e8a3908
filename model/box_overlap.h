// How much two axis-aligned boxes overlap, for telling whether two regions
// stand for the same part of a page.
#ifndef VELD_MODEL_BOX_OVERLAP_H_
#define VELD_MODEL_BOX_OVERLAP_H_

#include <vector>

#include <opencv2/core.hpp>

namespace veld {

// The intersection over union of `a` and `b` (in the same pixels), from 0
// (apart, or either empty) to 1 (the same box).
double BoxIoU(const cv::Rect& a, const cv::Rect& b);

// The smallest box holding every point of `points` (a region's corners:
// x from the least to the greatest, one past it not included); empty for
// no points.
cv::Rect BoundingBoxOf(const std::vector<cv::Point>& points);

}  // namespace veld

#endif  // VELD_MODEL_BOX_OVERLAP_H_
