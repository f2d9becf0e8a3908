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

namespace {

// The ink of a crop of the page: its pixels whose grey (GreyOfBgr) is at or
// below the threshold, each worked out when it is looked at, so that a snap
// touches no more of the box than it looks at.
class InkCrop {
 public:
  InkCrop(const cv::Mat& crop, int threshold) : crop_(crop), threshold_(threshold) {}

  bool Ink(int x, int y) const {
    const uchar* p = crop_.ptr<uchar>(y) + 3 * x;
    return GreyOfBgr(p[0], p[1], p[2]) <= threshold_;
  }

  // Whether the ink pixel (x, y) belongs to a blob (8-connected within the
  // crop, as connectedComponents finds them) of kSpeckPixels or more. Walks
  // the blob only until it has counted that many, all of them within
  // kSpeckPixels - 1 of (x, y): the cost of a check is bounded, whatever the
  // blob's size.
  bool InBlob(int x, int y) const {
    cv::Point found[kSpeckPixels];
    int count = 0;
    found[count++] = cv::Point(x, y);
    for (int next = 0; next < count; ++next) {
      const cv::Point at = found[next];
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const cv::Point p(at.x + dx, at.y + dy);
          if (p.x < 0 || p.y < 0 || p.x >= crop_.cols || p.y >= crop_.rows || !Ink(p.x, p.y)) {
            continue;
          }
          if (std::find(found, found + count, p) != found + count) continue;
          found[count++] = p;
          if (count == kSpeckPixels) return true;
        }
      }
    }
    return false;
  }

  // Whether row y, between the columns from and to (inclusive), holds a pixel
  // of a blob that counts.
  bool RowHasInk(int y, int from, int to) const {
    for (int x = from; x <= to; ++x) {
      if (Ink(x, y) && InBlob(x, y)) return true;
    }
    return false;
  }

 private:
  const cv::Mat& crop_;  // CV_8UC3
  int threshold_;
};

}  // namespace

bool SnapToInk(const cv::Mat& page, const cv::Rect& box, cv::Rect* snapped) {
  return SnapToInk(page, box, InkThreshold(page), snapped);
}

bool SnapToInk(const cv::Mat& page, const cv::Rect& box, int threshold, cv::Rect* snapped) {
  // The box's pixels, its last row and column included, that lie on the page.
  const cv::Rect pixels =
      cv::Rect(box.x, box.y, box.width + 1, box.height + 1) & cv::Rect(0, 0, page.cols, page.rows);
  if (pixels.empty()) return false;
  const cv::Mat crop = page(pixels);
  const InkCrop ink(crop, threshold);
  // The bounding box of the blobs that count is found from its four sides
  // inward: the first row from the top that holds a pixel of one, the first
  // from the bottom, then the columns between them. Only the paper outside
  // the ink and the first pixels of ink are looked at, not the whole box.
  const int lastRow = crop.rows - 1, lastColumn = crop.cols - 1;
  int top = 0;
  while (top <= lastRow && !ink.RowHasInk(top, 0, lastColumn)) ++top;
  if (top > lastRow) return false;
  int bottom = lastRow;
  while (bottom > top && !ink.RowHasInk(bottom, 0, lastColumn)) --bottom;
  // The sides row by row, in the order of the pixels in memory: each row
  // is looked at only up to the nearest ink found so far.
  int left = lastColumn, right = 0;
  for (int y = top; y <= bottom; ++y) {
    for (int x = 0; x < left; ++x) {
      if (ink.Ink(x, y) && ink.InBlob(x, y)) {
        left = x;
        break;
      }
    }
    for (int x = lastColumn; x > right; --x) {
      if (ink.Ink(x, y) && ink.InBlob(x, y)) {
        right = x;
        break;
      }
    }
  }
  // The rows top and bottom hold ink of a blob that counts, so both sides
  // were found; left <= right.
  const cv::Rect found(left, top, right - left + 1, bottom - top + 1);
  // From pixels of the crop to corner pixels of the page, with the margin.
  const int snappedLeft = std::max(box.x, pixels.x + found.x - kInkMargin);
  const int snappedTop = std::max(box.y, pixels.y + found.y - kInkMargin);
  const int snappedRight =
      std::min(box.x + box.width, pixels.x + found.x + found.width - 1 + kInkMargin);
  const int snappedBottom =
      std::min(box.y + box.height, pixels.y + found.y + found.height - 1 + kInkMargin);
  *snapped = cv::Rect(snappedLeft, snappedTop, snappedRight - snappedLeft,
                      snappedBottom - snappedTop);
  return true;
}

int KeptInkThreshold::Of(const cv::Mat& page) {
  const bool same = !page_.empty() && page.data == page_.data && page.size() == page_.size() &&
                    page.step == page_.step;
  if (!same) {
    threshold_ = InkThreshold(page);
    page_ = page;
    file_.clear();
  }
  return threshold_;
}

int KeptInkThreshold::Of(const cv::Mat& page, const std::string& file) {
  if (file.empty() || file != file_ || page.size() != fileSize_) {
    threshold_ = InkThreshold(page);
    page_ = cv::Mat();
    file_ = file;
    fileSize_ = page.size();
  }
  return threshold_;
}

void KeptInkThreshold::Forget() {
  page_ = cv::Mat();
  file_.clear();
}

}  // namespace veld
