// Snapping a box to the ink inside it: the bounding box of what is printed
// or written there on the full-resolution page, a few pixels of margin kept.
#ifndef VELD_VIEWS_INK_BOX_H_
#define VELD_VIEWS_INK_BOX_H_

#include <opencv2/core.hpp>

namespace veld {

// Ink blobs (8-connected) of fewer pixels than this are specks of dust or
// noise and do not count: a full stop at 300 dpi has about 20.
inline constexpr int kSpeckPixels = 6;
// The margin kept around the ink, in image pixels, inside the box given.
inline constexpr int kInkMargin = 3;

// The grey level at and below which a pixel of `page` (CV_8UC3) is ink:
// Otsu's threshold of the whole grey page, so that a box is judged against
// the page's own paper and print. Dark ink on light paper.
int InkThreshold(const cv::Mat& page);

// Shrinks `box` (image pixels of `page`, CV_8UC3; its corners are the pixels
// (x, y) and (x + width, y + height), as BoundingBox gives them) to the
// bounding box of the ink inside it, grown by kInkMargin on each side but
// never past `box`. Pixels of the box off the page are not looked at. False,
// *snapped untouched, when the box holds no ink (nothing darker than the
// page's InkThreshold in blobs of kSpeckPixels or more) or no page pixel.
bool SnapToInk(const cv::Mat& page, const cv::Rect& box, cv::Rect* snapped);

}  // namespace veld

#endif  // VELD_VIEWS_INK_BOX_H_
