// The one drawing rule for regions on the canvas: a red box around the
// region's points and its type name in blue inside the box's top-left corner.
#ifndef VELD_VIEWS_DRAW_REGIONS_H_
#define VELD_VIEWS_DRAW_REGIONS_H_

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "model/records.h"

namespace veld {

// Colours, as OpenCV BGR scalars.
inline const cv::Scalar kBoxColour(0, 0, 255, 0);        // red
inline const cv::Scalar kLabelColour(255, 0, 0, 0);      // blue
inline const cv::Scalar kCornerDotColour(255, 0, 0, 0);  // blue
inline const cv::Scalar kSelectionColour(0, 255, 0, 0);  // green
inline const cv::Scalar kRetypeColour(0, 0, 255, 0);     // red

// The bounding box of `points`: left and top the smallest x and y, width and
// height the spans (so a box of one point is empty). Returns false and leaves
// *box alone when there are no points.
bool BoundingBox(const std::vector<cv::Point>& points, cv::Rect* box);

// The four corners of the box spanned by pixels `a` and `b`, clockwise from
// the top-left: the points of every box the mouse marks.
std::vector<cv::Point> BoxCorners(cv::Point a, cv::Point b);

// Draws one region onto `image` (CV_8UC3): its box (thickness 3; nothing for a
// zero width or height) and then its type name with the left end of its base
// line at (minX + 15, minY + 15). A region without points is not drawn.
void DrawRegion(cv::Mat& image, const Region& region);

// The two strokes of DrawRegion for a region of bounding box `box`, each
// alone, in `colour` (on a mask of CV_8UC1 too, where they paint the same
// pixels): the box, then the label `type`.
void DrawRegionBox(cv::Mat& image, const cv::Rect& box, const cv::Scalar& colour = kBoxColour);
void DrawRegionLabel(cv::Mat& image, const cv::Rect& box, const std::string& type,
                     const cv::Scalar& colour = kLabelColour);

// A new image: a deep copy of the grid's canvas with every region of
// `annotation` drawn on it in list order, later regions over earlier ones.
// The grid's canvas is never written to.
cv::Mat DrawRegions(const ImageGrid& grid, const ImageAnnotation& annotation);

}  // namespace veld

#endif  // VELD_VIEWS_DRAW_REGIONS_H_
