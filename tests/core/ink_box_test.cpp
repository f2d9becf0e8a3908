// Snapping a box to its ink on a small synthetic page whose ink is known.
#include "views/ink_box.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

namespace veld {
namespace {

// 400 x 300 pixels of light paper. A block of "text" (dark bars) covers the
// pixels x 100..180, y 50..90; a speck of 2 x 2 pixels lies at (60, 60) and
// another at (300, 250); a line of print elsewhere, x 20..379, y 200..204.
cv::Mat SyntheticPage() {
  cv::Mat page(300, 400, CV_8UC3, cv::Scalar(235, 238, 240));
  for (int y = 50; y <= 86; y += 12) {
    cv::rectangle(page, cv::Point(100, y), cv::Point(180, y + 4), cv::Scalar(30, 30, 30),
                  cv::FILLED);
  }
  cv::rectangle(page, cv::Point(100, 50), cv::Point(100, 90), cv::Scalar(30, 30, 30), cv::FILLED);
  cv::rectangle(page, cv::Point(60, 60), cv::Point(61, 61), cv::Scalar(20, 20, 20), cv::FILLED);
  cv::rectangle(page, cv::Point(300, 250), cv::Point(301, 251), cv::Scalar(20, 20, 20),
                cv::FILLED);
  cv::rectangle(page, cv::Point(20, 200), cv::Point(379, 204), cv::Scalar(40, 40, 40), cv::FILLED);
  return page;
}

// Boxes as BoundingBox gives them: corners (x, y) and (x + width, y + height).
cv::Rect Box(int left, int top, int right, int bottom) {
  return cv::Rect(left, top, right - left, bottom - top);
}

TEST(SnapToInk, ShrinksToTheInkWithAMarginAndIgnoresSpecks) {
  const cv::Mat page = SyntheticPage();
  const struct {
    const char* what;
    cv::Rect box;
    bool snaps;
    cv::Rect snapped;
  } rows[] = {
      {"around the block, a speck inside", Box(40, 30, 250, 150), true, Box(97, 47, 183, 93)},
      {"tight around it already", Box(97, 47, 183, 93), true, Box(97, 47, 183, 93)},
      {"a margin of 1 only: kept, never grown", Box(99, 49, 181, 91), true, Box(99, 49, 181, 91)},
      {"cutting the block: the cut edges stay", Box(120, 60, 250, 150), true,
       Box(120, 60, 183, 93)},
      {"two kinds of ink", Box(10, 40, 390, 210), true, Box(17, 47, 382, 207)},
      {"reaching off the page", Box(-50, 190, 450, 400), true, Box(17, 197, 382, 207)},
      {"a speck and paper only", Box(40, 40, 90, 150), false, {}},
      {"paper only", Box(220, 20, 390, 180), false, {}},
      {"one pixel of paper", Box(230, 30, 230, 30), false, {}},
      {"off the page", Box(500, 400, 600, 500), false, {}},
  };
  for (const auto& row : rows) {
    cv::Rect snapped(-7, -7, 1, 1);
    EXPECT_EQ(SnapToInk(page, row.box, &snapped), row.snaps) << row.what;
    EXPECT_EQ(snapped, row.snaps ? row.snapped : cv::Rect(-7, -7, 1, 1)) << row.what;
  }
}

TEST(SnapToInk, TheThresholdIsThePagesOwn) {
  // Grey print on grey paper: darker than the paper, yet far from black.
  cv::Mat page(200, 200, CV_8UC3, cv::Scalar(170, 170, 170));
  cv::rectangle(page, cv::Point(50, 60), cv::Point(120, 70), cv::Scalar(120, 120, 120), cv::FILLED);
  const int threshold = InkThreshold(page);
  EXPECT_GE(threshold, 120);
  EXPECT_LT(threshold, 170);
  cv::Rect snapped;
  ASSERT_TRUE(SnapToInk(page, Box(10, 10, 190, 190), &snapped));
  EXPECT_EQ(snapped, Box(47, 57, 123, 73));
}

// The bounding box of the blobs of kSpeckPixels or more, as connected
// components give it: what a snap finds, by another way.
bool InkBoxOfComponents(const cv::Mat& page, const cv::Rect& crop, int threshold, cv::Rect* box) {
  cv::Mat grey, ink, labels, stats, centroids;
  cv::cvtColor(page(crop), grey, cv::COLOR_BGR2GRAY);
  cv::threshold(grey, ink, threshold, 255, cv::THRESH_BINARY_INV);
  const int count = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
  cv::Rect found;
  for (int label = 1; label < count; ++label) {
    if (stats.at<int>(label, cv::CC_STAT_AREA) < kSpeckPixels) continue;
    const cv::Rect blob(stats.at<int>(label, cv::CC_STAT_LEFT), stats.at<int>(label, cv::CC_STAT_TOP),
                        stats.at<int>(label, cv::CC_STAT_WIDTH),
                        stats.at<int>(label, cv::CC_STAT_HEIGHT));
    found = found.empty() ? blob : (found | blob);
  }
  *box = found + crop.tl();
  return !found.empty();
}

// Noise of specks of every size up to past kSpeckPixels, and lines of
// print, on many pages: the snap finds from the box's sides inward what
// the connected components of the whole box give.
TEST(SnapToInk, FindsTheBoxOfTheBlobsThatConnectedComponentsFind) {
  cv::RNG random(7);
  for (int round = 0; round < 40; ++round) {
    cv::Mat page(160, 220, CV_8UC3, cv::Scalar(230, 232, 236));
    for (int k = 0; k < 60; ++k) {
      const cv::Point at(random.uniform(0, 220), random.uniform(0, 160));
      const int pixels = random.uniform(1, kSpeckPixels + 2);
      cv::Point p = at;
      for (int n = 0; n < pixels; ++n) {
        if (p.x >= 0 && p.y >= 0 && p.x < 220 && p.y < 160) page.at<cv::Vec3b>(p) = {25, 25, 25};
        p += cv::Point(random.uniform(-1, 2), random.uniform(-1, 2));
      }
    }
    if (round % 2 == 0) {
      cv::line(page, {random.uniform(0, 220), random.uniform(0, 160)},
               {random.uniform(0, 220), random.uniform(0, 160)}, cv::Scalar(30, 30, 30), 2);
    }
    KeptInkThreshold kept;
    const int threshold = kept.Of(page);
    ASSERT_EQ(threshold, InkThreshold(page));
    for (int b = 0; b < 25; ++b) {
      const int x = random.uniform(-20, 200), y = random.uniform(-20, 140);
      const cv::Rect box = Box(x, y, x + random.uniform(0, 120), y + random.uniform(0, 100));
      const cv::Rect crop =
          cv::Rect(box.x, box.y, box.width + 1, box.height + 1) & cv::Rect(0, 0, 220, 160);
      cv::Rect ink;
      const bool any = !crop.empty() && InkBoxOfComponents(page, crop, threshold, &ink);
      cv::Rect snapped;
      ASSERT_EQ(SnapToInk(page, box, kept.Of(page), &snapped), any) << round << " " << box;
      if (!any) continue;
      const cv::Rect expected = Box(std::max(box.x, ink.x - kInkMargin),
                                    std::max(box.y, ink.y - kInkMargin),
                                    std::min(box.x + box.width, ink.br().x - 1 + kInkMargin),
                                    std::min(box.y + box.height, ink.br().y - 1 + kInkMargin));
      EXPECT_EQ(snapped, expected) << round << " " << box;
    }
  }
}

// A pixel's grey is OpenCV's: every value of each channel, and a page of
// random colours.
TEST(GreyOfBgr, IsTheGreyOfOpenCvsConversion) {
  cv::Mat page(512, 768, CV_8UC3);
  cv::randu(page, cv::Scalar::all(0), cv::Scalar::all(256));
  for (int v = 0; v < 256; ++v) {
    page.at<cv::Vec3b>(0, v) = {static_cast<uchar>(v), 0, 0};
    page.at<cv::Vec3b>(1, v) = {0, static_cast<uchar>(v), 0};
    page.at<cv::Vec3b>(2, v) = {0, 0, static_cast<uchar>(v)};
    page.at<cv::Vec3b>(3, v) = cv::Vec3b::all(static_cast<uchar>(v));
  }
  cv::Mat grey;
  cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
  int wrong = 0;
  for (int y = 0; y < page.rows; ++y) {
    for (int x = 0; x < page.cols; ++x) {
      const cv::Vec3b p = page.at<cv::Vec3b>(y, x);
      wrong += GreyOfBgr(p[0], p[1], p[2]) != grey.at<uchar>(y, x);
    }
  }
  EXPECT_EQ(wrong, 0);
}

// The threshold kept is the page's own, and another page's once asked about.
TEST(KeptInkThreshold, IsThatOfThePageAskedAbout) {
  cv::Mat light(50, 50, CV_8UC3, cv::Scalar(220, 220, 220));
  cv::rectangle(light, cv::Point(5, 5), cv::Point(20, 20), cv::Scalar(150, 150, 150), cv::FILLED);
  cv::Mat dark(50, 50, CV_8UC3, cv::Scalar(120, 120, 120));
  cv::rectangle(dark, cv::Point(5, 5), cv::Point(20, 20), cv::Scalar(20, 20, 20), cv::FILLED);
  ASSERT_NE(InkThreshold(light), InkThreshold(dark));
  KeptInkThreshold kept;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(kept.Of(light), InkThreshold(light));
    EXPECT_EQ(kept.Of(dark), InkThreshold(dark));
  }
  kept.Forget();
  EXPECT_EQ(kept.Of(dark), InkThreshold(dark));
}

}  // namespace
}  // namespace veld
