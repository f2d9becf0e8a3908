#include "views/ink_box.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

namespace veld {

int InkThreshold(const cv::Mat& page) {
  cv::Mat grey;
  cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
  cv::Mat unused;
  return static_cast<int>(cv::threshold(grey, unused, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU));
}

bool SnapToInk(const cv::Mat& page, const cv::Rect& box, cv::Rect* snapped) {
  // The box's pixels, its last row and column included, that lie on the page.
  const cv::Rect pixels =
      cv::Rect(box.x, box.y, box.width + 1, box.height + 1) & cv::Rect(0, 0, page.cols, page.rows);
  if (pixels.empty()) return false;
  const int threshold = InkThreshold(page);
  cv::Mat grey;
  cv::cvtColor(page(pixels), grey, cv::COLOR_BGR2GRAY);
  cv::Mat ink;
  cv::threshold(grey, ink, threshold, 255, cv::THRESH_BINARY_INV);  // ink: grey <= threshold
  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
  cv::Rect found;
  for (int label = 1; label < count; ++label) {  // 0 is the paper
    if (stats.at<int>(label, cv::CC_STAT_AREA) < kSpeckPixels) continue;
    const cv::Rect blob(stats.at<int>(label, cv::CC_STAT_LEFT), stats.at<int>(label, cv::CC_STAT_TOP),
                        stats.at<int>(label, cv::CC_STAT_WIDTH),
                        stats.at<int>(label, cv::CC_STAT_HEIGHT));
    found = found.empty() ? blob : (found | blob);
  }
  if (found.empty()) return false;
  // From pixels of the crop to corner pixels of the page, with the margin.
  const int left = std::max(box.x, pixels.x + found.x - kInkMargin);
  const int top = std::max(box.y, pixels.y + found.y - kInkMargin);
  const int right = std::min(box.x + box.width, pixels.x + found.x + found.width - 1 + kInkMargin);
  const int bottom = std::min(box.y + box.height, pixels.y + found.y + found.height - 1 + kInkMargin);
  *snapped = cv::Rect(left, top, right - left, bottom - top);
  return true;
}

}  // namespace veld
