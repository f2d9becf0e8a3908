// The geometry of the page view: one page alone in the image window, scaled
// by a zoom factor and moved by a pan, and the mapping between the pixels of
// the window (view pixels) and the page's own pixels (image pixels).
#ifndef VELD_VIEWS_PAGE_VIEW_H_
#define VELD_VIEWS_PAGE_VIEW_H_

#include <vector>

#include <opencv2/core.hpp>

namespace veld {

// The largest zoom: view pixels per image pixel.
inline constexpr double kMaxPageViewScale = 8.0;

// The zoom factors of the page view for a page that fits the window at
// `fitScale` (view pixels per image pixel), smallest first: `fitScale`, then
// steps of the square root of 2 while below 1, then the whole numbers 1, 2,
// 3, 4, 6 and 8, at which every image pixel shows as a square of equal size.
// A step that would lie within a factor of 1.19 above the one before it is
// left out. `fitScale` must be positive.
std::vector<double> PageViewScales(double fitScale);

class PageView {
 public:
  // The view of page `page` (its index in the grid) of `imageSize` pixels in
  // a window of at most `screenArea` pixels: the view is the page scaled to
  // fit that area with its proportions kept (at least 1 x 1 pixel), at the
  // fitting zoom, showing the whole page. Both sizes must be positive.
  PageView(int page, cv::Size imageSize, cv::Size screenArea);

  int page() const { return page_; }
  cv::Size imageSize() const { return imageSize_; }
  // The window's size in view pixels; it stays the same at every zoom.
  cv::Size viewSize() const { return viewSize_; }
  // View pixels per image pixel.
  double scale() const { return scales_[step_]; }
  // Position of the zoom in PageViewScales (0: the page fits the window).
  int zoomStep() const { return step_; }
  int zoomSteps() const { return static_cast<int>(scales_.size()); }
  // The view pixel offset of the window in the scaled page: view pixel (u, v)
  // shows the scaled page's pixel (u + pan.x, v + pan.y).
  cv::Point pan() const { return pan_; }

  // The image pixel that view pixel `view` shows: the one under the view
  // pixel's centre, floor((u + 0.5 + pan.x) / scale), and the same for y.
  // Points outside the window are taken to its nearest image pixel, so the
  // result always lies on the page.
  cv::Point ViewToImage(cv::Point view) const;
  // Where image coordinate `image` (continuous; the centre of pixel x is
  // x + 0.5) lies in view pixels (continuous; the centre of pixel u is
  // u + 0.5).
  cv::Point2d ImageToView(cv::Point2d image) const;
  // The view pixel that shows the centre of image pixel `image`, rounded.
  cv::Point PixelCentreInView(cv::Point image) const;

  // Zooms by `steps` (positive: in) keeping the image point under view pixel
  // `around` where it is, as far as the page's edges allow. False when the
  // zoom was at its end already.
  bool Zoom(int steps, cv::Point around);
  // Moves the window over the page by `delta` view pixels, as far as the
  // page's edges allow. False when it could not move at all.
  bool Pan(cv::Point delta);

  // The image pixels the window covers, in part or whole: a rectangle inside
  // the page.
  cv::Rect VisibleImageRect() const;

 private:
  // The largest pan along one axis: the scaled page's length beyond the view.
  int MaxPan(int imageLength, int viewLength) const;
  void ClampPan();

  int page_;
  cv::Size imageSize_;
  cv::Size viewSize_;
  std::vector<double> scales_;
  int step_ = 0;
  cv::Point pan_{0, 0};
};

}  // namespace veld

#endif  // VELD_VIEWS_PAGE_VIEW_H_
