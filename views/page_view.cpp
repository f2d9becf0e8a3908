/*
 * Holds a window of fixed size over a scaled page and converts between window pixels and page
 * pixels. Construction settles the window's size and the list of zoom factors; afterwards only the
 * step into that list and the pan change, and each change ends by clamping the pan to the page.
 * The conversions read both, so a converted point holds only until the next zoom or pan.
 */
#include "views/page_view.h"

#include <algorithm>
#include <cmath>

namespace veld {

namespace {

// Two steps closer than this would look like one.
constexpr double kSmallestStep = 1.19;

// With `high` below `low` this gives `low`.
int ClampTo(int value, int low, int high) { return std::max(low, std::min(value, high)); }

}  // namespace

std::vector<double> PageViewScales(double fitScale) {
  std::vector<double> scales{fitScale};
  const auto add = [&scales](double scale) {
    if (scale >= scales.back() * kSmallestStep && scale <= kMaxPageViewScale) {
      scales.push_back(scale);
    }
  };
  // A fit of 0.3 adds 0.424 and 0.6; 0.849 is dropped because 0.849 * 1.19 exceeds 1.
  for (double scale = fitScale * std::sqrt(2.0); scale < 1.0; scale *= std::sqrt(2.0)) {
    // Not just below 1: the next step is 1 itself.
    if (scale * kSmallestStep <= 1.0) add(scale);
  }
  // Whole factors too near or below the fit fall out in `add`: after a fit of 2.5 the next is 3.
  for (double whole : {1.0, 2.0, 3.0, 4.0, 6.0, 8.0}) add(whole);
  return scales;
}

PageView::PageView(int page, cv::Size imageSize, cv::Size screenArea)
    : page_(page), imageSize_(imageSize) {
  const double fit = std::min(static_cast<double>(screenArea.width) / imageSize.width,
                              static_cast<double>(screenArea.height) / imageSize.height);
  // At least 1, since a side of 0 would make the fit 0 and the loop in PageViewScales endless.
  viewSize_ = cv::Size(std::max(1, static_cast<int>(std::floor(imageSize.width * fit))),
                       std::max(1, static_cast<int>(std::floor(imageSize.height * fit))));
  // The window is whole pixels; at the fit the page must reach its edges in
  // both directions, so the smaller of the two scales it has is the fit.
  scales_ = PageViewScales(std::min(static_cast<double>(viewSize_.width) / imageSize.width,
                                    static_cast<double>(viewSize_.height) / imageSize.height));
}

cv::Point PageView::ViewToImage(cv::Point view) const {
  const cv::Point inside(ClampTo(view.x, 0, viewSize_.width - 1),
                         ClampTo(view.y, 0, viewSize_.height - 1));
  const double s = scale();
  // At scale 2 and pan 3, view pixel 0 gives 3.5 / 2 = 1.75, so image pixel 1.
  const int x = static_cast<int>(std::floor((inside.x + 0.5 + pan_.x) / s));
  const int y = static_cast<int>(std::floor((inside.y + 0.5 + pan_.y) / s));
  return cv::Point(ClampTo(x, 0, imageSize_.width - 1), ClampTo(y, 0, imageSize_.height - 1));
}

cv::Point2d PageView::ImageToView(cv::Point2d image) const {
  const double s = scale();
  return cv::Point2d(image.x * s - pan_.x, image.y * s - pan_.y);
}

cv::Point PageView::PixelCentreInView(cv::Point image) const {
  const cv::Point2d centre = ImageToView(cv::Point2d(image.x + 0.5, image.y + 0.5));
  // Floor, not a bare cast: left of the window -0.5 must become -1, not 0.
  return cv::Point(static_cast<int>(std::floor(centre.x)), static_cast<int>(std::floor(centre.y)));
}

bool PageView::Zoom(int steps, cv::Point around) {
  const int step = ClampTo(step_ + steps, 0, zoomSteps() - 1);
  if (step == step_) return false;
  // The image point under the pointer, continuous, stays under it.
  const double before = scale();
  const double imageX = (around.x + 0.5 + pan_.x) / before;
  const double imageY = (around.y + 0.5 + pan_.y) / before;
  // scale() reads step_, so `before` is taken above this line and `after` below it.
  step_ = step;
  const double after = scale();
  pan_ = cv::Point(static_cast<int>(std::lround(imageX * after - around.x - 0.5)),
                   static_cast<int>(std::lround(imageY * after - around.y - 0.5)));
  ClampPan();
  return true;
}

bool PageView::Pan(cv::Point delta) {
  const cv::Point before = pan_;
  pan_ += delta;
  ClampPan();
  // Compared after clamping: a diagonal push that only slides along an edge still counts as a
  // move.
  return pan_ != before;
}

cv::Rect PageView::VisibleImageRect() const {
  const double s = scale();
  const int left = ClampTo(static_cast<int>(std::floor(pan_.x / s)), 0, imageSize_.width);
  const int top = ClampTo(static_cast<int>(std::floor(pan_.y / s)), 0, imageSize_.height);
  // Rounded up to take in a partly covered pixel: scale 2, pan 3 and a view 4 wide give 1 to 4,
  // exclusive.
  const int right =
      ClampTo(static_cast<int>(std::ceil((pan_.x + viewSize_.width) / s)), 0, imageSize_.width);
  const int bottom =
      ClampTo(static_cast<int>(std::ceil((pan_.y + viewSize_.height) / s)), 0, imageSize_.height);
  return cv::Rect(left, top, right - left, bottom - top);
}

int PageView::MaxPan(int imageLength, int viewLength) const {
  return std::max(0, static_cast<int>(std::floor(imageLength * scale())) - viewLength);
}

void PageView::ClampPan() {
  pan_.x = ClampTo(pan_.x, 0, MaxPan(imageSize_.width, viewSize_.width));
  pan_.y = ClampTo(pan_.y, 0, MaxPan(imageSize_.height, viewSize_.height));
}

}  // namespace veld
