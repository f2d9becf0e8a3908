// Snapping a box to the ink inside it: the bounding box of what is printed
// or written there on the full-resolution page, a few pixels of margin kept.
#ifndef VELD_VIEWS_INK_BOX_H_
#define VELD_VIEWS_INK_BOX_H_

#include <string>

#include <opencv2/core.hpp>

namespace veld {

// Ink blobs (8-connected) of fewer pixels than this are specks of dust or
// noise and do not count: a full stop at 300 dpi has about 20.
inline constexpr int kSpeckPixels = 6;
// The margin kept around the ink, in image pixels, inside the box given.
inline constexpr int kInkMargin = 3;

// The grey of a BGR pixel as cv::cvtColor(COLOR_BGR2GRAY) gives it for 8-bit
// pixels: 0.299 R + 0.587 G + 0.114 B in the fixed point of OpenCV's 8-bit
// conversion (15 bits, rounded; the same for all 2^24 colours), so that one
// pixel can be judged without converting the page.
inline int GreyOfBgr(int b, int g, int r) {
  return (b * 3735 + g * 19235 + r * 9798 + (1 << 14)) >> 15;
}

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
// The same with the page's InkThreshold worked out before (KeptInkThreshold):
// the snap then looks at the box's pixels only, and from its sides inward
// only as far as the ink.
bool SnapToInk(const cv::Mat& page, const cv::Rect& box, int threshold, cv::Rect* snapped);

// The InkThreshold of the last page asked about, kept: a page's pixels never
// change, so its threshold, a pass over the whole page, is worked out once
// for all the snaps on it. Holds a header of that page, which keeps its
// pixels alive (so that no other page can come to stand at the same place
// and be taken for it) until another page is asked about or Forget.
class KeptInkThreshold {
 public:
  // InkThreshold(page), worked out only when `page` is not the page of the
  // last call (the same pixels, size and row step).
  int Of(const cv::Mat& page);
  // The same for the pixels of the page image file `file`, decoded whole
  // (`page`): worked out only when the last call was for another file or
  // size. Keeps the name, not the pixels, which the decoded-page cache owns.
  int Of(const cv::Mat& page, const std::string& file);
  // Lets the page kept go (its pixels freed when nothing else holds them).
  void Forget();

 private:
  cv::Mat page_;
  std::string file_;
  cv::Size fileSize_;
  int threshold_ = 0;
};

}  // namespace veld

#endif  // VELD_VIEWS_INK_BOX_H_
