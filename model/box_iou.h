// The box of a region and the overlap of two boxes (intersection over union),
// the one measure by which regions of two annotations of a page are matched.
#ifndef VELD_MODEL_BOX_IOU_H_
#define VELD_MODEL_BOX_IOU_H_

#include <optional>
#include <vector>

#include <opencv2/core.hpp>

namespace veld {

// An axis-aligned box in continuous image coordinates: the points x0 <= x1,
// y0 <= y1, with no pixel added at the far edge, so that the box of the
// points (10, 10) and (20, 20) is 10 by 10.
struct Box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  // (x1 - x0) * (y1 - y0); zero for a box without width or height.
  double area() const { return (x1 - x0) * (y1 - y0); }
  bool operator==(const Box& other) const {
    return x0 == other.x0 && y0 == other.y0 && x1 == other.x1 && y1 == other.y1;
  }
};

// The bounding box of `points` (image pixels). None when they hold fewer than
// two distinct points: such a region has no extent to compare.
std::optional<Box> BoxOfPoints(const std::vector<cv::Point>& points);

// The area the two boxes share over the area they cover together, in
// [0, 1]; 0 when they cover nothing (two boxes without area). For integer
// corners both areas are exact, so a ratio such as 11/20 compares equal to
// the threshold 11 / 20.0.
double BoxIoU(const Box& a, const Box& b);

// The same measure for boxes of whole pixels, a cv::Rect's corners taken as
// the continuous box (x, y) to (x + width, y + height): 0 for either empty.
// Worked in doubles, so no box the coordinate range allows overflows it.
double BoxIoU(const cv::Rect& a, const cv::Rect& b);

// The bounding box of `points` as a cv::Rect of the same continuous corners
// (width = greatest x - least x, no pixel added); empty for no points.
cv::Rect BoundingBoxOf(const std::vector<cv::Point>& points);

}  // namespace veld

#endif  // VELD_MODEL_BOX_IOU_H_
