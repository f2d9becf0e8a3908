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
  // A new picture of view.viewSize() (CV_8UC3) of `page` (the page's full
  // image, CV_8UC3, of view.imageSize()) as `view` shows it, with every one
  // of `regions` (in that page's pixels) drawn over it in order. From a zoom
  // of 1 up, view pixel (u, v) shows exactly image pixel ViewToImage(u, v);
  // below 1 the page is shown smoothly downscaled. `page` is never written.
  cv::Mat Draw(const cv::Mat& page, const PageView& view, const std::vector<Region>& regions);

  // Lets go of the page and its downscaled copies (the view ended).
  void Clear() { levels_.clear(); }

 private:
  // The page halved `level` times (level 0 is the page itself), made once
  // per page and kept while that page is shown.
  const cv::Mat& Level(const cv::Mat& page, int level);

  // Holds the page itself at [0], so that its pixels cannot be freed and
  // another page take their address while the copies are kept.
  std::vector<cv::Mat> levels_;
};

}  // namespace veld

#endif  // VELD_VIEWS_PAGE_VIEW_PICTURE_H_
