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

}  // namespace
}  // namespace veld
