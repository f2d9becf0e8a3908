// The picture the image window shows in the page view: the visible part of
// one page scaled into the window, with that page's regions drawn over it at
// a size that reads at every zoom. The tiled canvas keeps DrawRegions.
#ifndef VELD_VIEWS_PAGE_VIEW_PICTURE_H_
#define VELD_VIEWS_PAGE_VIEW_PICTURE_H_

#include <vector>

#include <opencv2/core.hpp>

#include "views/page_regions.h"
#include "views/page_view.h"

namespace veld {

// The view pixels of the box of image pixels `box` (as BoundingBox gives it:
// its corners are the pixels (x, y) and (x + width, y + height)): spanned by
// the centres of its corner pixels.
cv::Rect BoxInView(const PageView& view, const cv::Rect& box);

// Draws one region (points in image pixels) into the page view's picture: a
// red box through the centres of its corner pixels, 2 view pixels thick, and
// its type name in blue inside the box's top-left corner, in a font of fixed
// size in view pixels. A region without points is not drawn.
void DrawPageRegion(cv::Mat& picture, const PageView& view, const Region& region);

class PageViewPicture {
 public:
  // The level of detail `view` shows its page at: the largest k for which
  // the zoom is at most 2^-(k+1), so that the page halved k times still has
  // more than one pixel for each view pixel; 0 for a zoom above 1/2.
  static int LevelFor(const PageView& view);

  // A new picture of view.viewSize() (CV_8UC3) of a page as `view` shows
  // it, with every one of `regions` (in that page's pixels) drawn over it in
  // order. `decoded` is the page's image (CV_8UC3) decoded at 1 / 2^level
  // of view.imageSize(): level 0 is the whole image, which a zoom of 1 and
  // more needs; a level above LevelFor(view) shows coarser than it could.
  // From a zoom of 1 up, view pixel (u, v) shows exactly image pixel
  // ViewToImage(u, v); below 1 the page is shown smoothly downscaled. An
  // empty `decoded` (the page could not be read) shows a grey page with the
  // regions on it. `decoded` is never written.
  cv::Mat Draw(const cv::Mat& decoded, int level, const PageView& view,
               const std::vector<Region>& regions);
  // The same, for the whole image.
  cv::Mat Draw(const cv::Mat& page, const PageView& view, const std::vector<Region>& regions) {
    return Draw(page, 0, view, regions);
  }

  // Lets go of the page and its downscaled copies (the view ended).
  void Clear() { levels_.clear(); }

 private:
  // The page at `level` (halved that often), made from `decoded` (at
  // `decodedLevel`) once and kept while that decode is shown; a level
  // finer than the decode gives the decode.
  const cv::Mat& Level(const cv::Mat& decoded, int decodedLevel, int level);

  // levels_[k] is the page at level k, from levels_[decodedLevel_], the
  // decode itself, held so that its pixels cannot be freed and another page
  // take their address while the copies are kept; the finer ones are empty.
  std::vector<cv::Mat> levels_;
  int decodedLevel_ = 0;
};

}  // namespace veld

#endif  // VELD_VIEWS_PAGE_VIEW_PICTURE_H_
