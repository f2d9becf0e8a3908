/*
 * Compares the pictures DrawRegions makes with ones drawn here by plain OpenCV calls, pixel for
 * pixel. Each test builds a one-page grid, draws an annotation on it and asks for a difference of
 * exactly zero. The expected picture starts from a clone of the grid's canvas, so the tests also
 * hold DrawRegions to leaving that canvas unchanged.
 */
#include "views/draw_regions.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "support/temp_dir.h"
#include "views/tiling.h"

namespace veld {
namespace {

ImageGrid OnePageGrid() {
  return AppendImage({}, {}, testing::MakePage(620, 877, cv::Scalar(200, 200, 200)), "p.jpg");
}

// The largest difference of any pixel in any channel, so 0.0 means identical pictures. cv::norm
// throws if the sizes or types differ.
double Difference(const cv::Mat& a, const cv::Mat& b) { return cv::norm(a, b, cv::NORM_INF); }

// What a region should look like, drawn straight with OpenCV from the rule:
// the box's corners, then the label's base line 15 pixels in from its corner.
cv::Mat DrawnByHand(const cv::Mat& canvas, int left, int top, int right, int bottom,
                    const std::string& label) {
  cv::Mat expected = canvas.clone();
  // A box without width or height gets no frame but keeps its label, as with (100, 200) to (300,
  // 200), where bottom equals top.
  if (right > left && bottom > top) {
    // Right and bottom lie just past the box while cv::rectangle includes both corners, hence the
    // minus one: a box from 100 to 300 has its frame's corner at 299.
    cv::rectangle(expected, cv::Point(left, top), cv::Point(right - 1, bottom - 1),
                  cv::Scalar(0, 0, 255), 3, cv::LINE_8);
  }
  cv::putText(expected, label, cv::Point(left + 15, top + 15), cv::FONT_HERSHEY_PLAIN, 1.0,
              cv::Scalar(255, 0, 0), 1, cv::LINE_8);
  return expected;
}

TEST(DrawRegions, DrawsBoxAndLabelWhereTheRuleSays) {
  const ImageGrid grid = OnePageGrid();
  // The expected sides are the least and greatest coordinates of the points. For (300, 260), (100,
  // 230), (250, 200) that gives left 100, top 200, right 300, bottom 260, whatever the order.
  const struct {
    const char* what;
    std::vector<cv::Point> points;
    std::string type;
    int left, top, right, bottom;
  } cases[] = {
      {"a box", {{100, 200}, {300, 200}, {300, 260}, {100, 260}}, "table", 100, 200, 300, 260},
      {"points in any order", {{300, 260}, {100, 230}, {250, 200}}, "maths", 100, 200, 300, 260},
      {"zero height: label only", {{100, 200}, {300, 200}}, "title", 100, 200, 300, 200},
      {"one point: label only", {{50, 60}}, "unknown", 50, 60, 50, 60},
      {"empty type: box only", {{10, 20}, {90, 80}}, "", 10, 20, 90, 80},
  };
  for (const auto& c : cases) {
    ImageAnnotation annotation;
    annotation.regions = {Region{c.type, "0", c.points}};
    const cv::Mat drawn = DrawRegions(grid, annotation);
    const cv::Mat expected =
        DrawnByHand(grid.canvas, c.left, c.top, c.right, c.bottom, c.type);
    EXPECT_EQ(Difference(drawn, expected), 0.0) << c.what;
  }
}

TEST(DrawRegions, LeavesTheCanvasBareAndDrawsLaterRegionsOnTop) {
  const ImageGrid grid = OnePageGrid();
  // Has to be a clone: copying a cv::Mat shares its pixels, and the check further down would then
  // compare the canvas with itself.
  const cv::Mat bare = grid.canvas.clone();
  ImageAnnotation annotation;
  annotation.regions = {Region{"paragraph", "0", {{100, 100}, {300, 300}}},
                        Region{"image", "1", {{200, 200}, {400, 400}}},
                        Region{"chem", "2", {}}};  // no points: not drawn
  const cv::Mat first = DrawRegions(grid, annotation);
  const cv::Mat second = DrawRegions(grid, annotation);
  EXPECT_EQ(Difference(first, second), 0.0);
  EXPECT_EQ(Difference(grid.canvas, bare), 0.0) << "the canvas stays free of drawing";
  EXPECT_NE(first.data, grid.canvas.data);

  // The second box is drawn onto the result of the first, in list order. The third region has no
  // points and so adds nothing to the expected picture.
  cv::Mat expected = DrawnByHand(bare, 100, 100, 300, 300, "paragraph");
  expected = DrawnByHand(expected, 200, 200, 400, 400, "image");
  EXPECT_EQ(Difference(first, expected), 0.0);

  EXPECT_EQ(Difference(DrawRegions(grid, ImageAnnotation()), bare), 0.0)
      << "no regions: an exact copy";
}

TEST(DrawRegions, AnEmptyGridGivesAnEmptyImage) {
  ImageAnnotation annotation;
  annotation.regions = {Region{"table", "0", {{1, 1}, {5, 5}}}};
  EXPECT_TRUE(DrawRegions(ImageGrid(), annotation).empty());
}

}  // namespace
}  // namespace veld
