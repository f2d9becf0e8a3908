#include "views/page_view_picture.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "views/draw_regions.h"

namespace veld {

namespace {

// Labels: a font that reads at every zoom, placed as on the canvas (inside
// the box's top-left corner), in view pixels.
constexpr int kLabelFont = cv::FONT_HERSHEY_SIMPLEX;
constexpr double kLabelScale = 0.6;
constexpr int kLabelThickness = 1;
const cv::Point kLabelOffset(8, 20);
constexpr int kBoxThickness = 2;

// View pixel (u, v) shows image pixel ViewToImage(u, v), exactly: the
// mapping is evaluated once per column and per row, and each view pixel is
// copied from its image pixel.
void DrawNearest(const cv::Mat& page, const PageView& view, cv::Mat& picture) {
  const cv::Size size = view.viewSize();
  std::vector<int> columns(size.width);
  for (int u = 0; u < size.width; ++u) columns[u] = view.ViewToImage(cv::Point(u, 0)).x;
  for (int v = 0; v < size.height; ++v) {
    const auto* source = page.ptr<cv::Vec3b>(view.ViewToImage(cv::Point(0, v)).y);
    auto* target = picture.ptr<cv::Vec3b>(v);
    for (int u = 0; u < size.width; ++u) target[u] = source[columns[u]];
  }
}

}  // namespace

cv::Rect BoxInView(const PageView& view, const cv::Rect& box) {
  const cv::Point first = view.PixelCentreInView(box.tl());
  const cv::Point last = view.PixelCentreInView(box.br());
  return cv::Rect(first, last);
}

void DrawPageRegion(cv::Mat& picture, const PageView& view, const Region& region) {
  cv::Rect box;
  if (!BoundingBox(region.regionPoints, &box)) return;
  const cv::Rect inView = BoxInView(view, box);
  // Far off the window nothing of it shows, and drawing it costs all the same.
  int baseLine = 0;
  const cv::Size text =
      cv::getTextSize(region.regionType, kLabelFont, kLabelScale, kLabelThickness, &baseLine);
  const cv::Rect label(inView.tl() + kLabelOffset - cv::Point(0, text.height),
                       text + cv::Size(0, baseLine));
  const cv::Rect reach = cv::Rect(inView.x - kBoxThickness, inView.y - kBoxThickness,
                                  inView.width + 2 * kBoxThickness + 1,
                                  inView.height + 2 * kBoxThickness + 1) |
                         label;
  if ((reach & cv::Rect(cv::Point(0, 0), picture.size())).empty()) return;
  cv::rectangle(picture, inView, kBoxColour, kBoxThickness, cv::LINE_8, 0);
  cv::putText(picture, region.regionType, inView.tl() + kLabelOffset, kLabelFont, kLabelScale,
              kLabelColour, kLabelThickness, cv::LINE_AA, false);
}

int PageViewPicture::LevelFor(const PageView& view) {
  const double scale = view.scale();
  int level = 0;
  if (scale >= 1.0) return level;
  while (scale <= std::ldexp(1.0, -(level + 1))) ++level;
  return level;
}

const cv::Mat& PageViewPicture::Level(const cv::Mat& decoded, int decodedLevel, int level) {
  if (levels_.empty() || decodedLevel_ != decodedLevel ||
      levels_[decodedLevel].data != decoded.data ||
      levels_[decodedLevel].size() != decoded.size()) {
    levels_.assign(decodedLevel + 1, cv::Mat());
    levels_[decodedLevel] = decoded;
    decodedLevel_ = decodedLevel;
  }
  level = std::max(level, decodedLevel);
  while (static_cast<int>(levels_.size()) <= level) {
    const cv::Mat& last = levels_.back();
    // An even size, so that each pixel of the next level is the mean of
    // exactly four (OpenCV's fast path); the odd last row or column of a
    // level is left out of the copies, which only the smallest zooms show.
    const cv::Mat even = last(cv::Rect(0, 0, last.cols & ~1, last.rows & ~1));
    cv::Mat half;
    if (even.empty()) break;
    cv::resize(even, half, cv::Size(even.cols / 2, even.rows / 2), 0, 0, cv::INTER_AREA);
    levels_.push_back(half);
  }
  return levels_[std::min<int>(level, static_cast<int>(levels_.size()) - 1)];
}

cv::Mat PageViewPicture::Draw(const cv::Mat& decoded, int decodedLevel, const PageView& view,
                              const std::vector<Region>& regions) {
  cv::Mat picture(view.viewSize(), CV_8UC3);
  const double scale = view.scale();
  if (decoded.empty() || view.imageSize().width <= 0) {
    picture.setTo(cv::Scalar(128, 128, 128));
  } else if (scale >= 1.0 && decodedLevel == 0) {
    Level(decoded, 0, 0);  // keeps the page for the next picture
    DrawNearest(decoded, view, picture);
  } else {
    // The copy halved as often as the zoom allows, then scaled by at most 2
    // the rest of the way: smooth, and the work of the window's size only.
    const cv::Mat& source = Level(decoded, decodedLevel, LevelFor(view));
    const double factor = view.imageSize().width / static_cast<double>(source.cols);
    const double r = scale * factor;  // view pixels per pixel of `source`
    const cv::Point pan = view.pan();
    // View pixel centre u + 0.5 shows image coordinate (u + 0.5 + pan) /
    // scale, which is source pixel centre (u + 0.5 + pan) / r - 0.5.
    const cv::Matx23d toSource(1 / r, 0, (0.5 + pan.x) / r - 0.5, 0, 1 / r,
                               (0.5 + pan.y) / r - 0.5);
    cv::warpAffine(source, picture, toSource, view.viewSize(),
                   cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
  }
  for (const Region& region : regions) DrawPageRegion(picture, view, region);
  return picture;
}

}  // namespace veld
