// The page view's geometry: which image pixel each view pixel shows at
// several zooms and pans, the zoom steps, and the edges of the page.
#include "views/page_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veld {
namespace {

TEST(PageViewScales, FromTheFitThroughSquareRootStepsToWholeNumbersUpToEight) {
  const struct {
    double fit;
    std::vector<double> scales;
  } rows[] = {
      {0.5, {0.5, 0.7071, 1, 2, 3, 4, 6, 8}},
      // An A4 page at 300 dpi in 1160 pixels of height: 0.935 is too close to 1.
      {0.3307, {0.3307, 0.4677, 0.6614, 1, 2, 3, 4, 6, 8}},
      // 1.0 would be a step of 1.11 only.
      {0.9, {0.9, 2, 3, 4, 6, 8}},
      {1.0, {1, 2, 3, 4, 6, 8}},
      // A small image that fits the screen larger than its pixels.
      {2.5, {2.5, 3, 4, 6, 8}},
      {7.0, {7}},
      {10.0, {10}},
  };
  for (const auto& row : rows) {
    const std::vector<double> scales = PageViewScales(row.fit);
    ASSERT_EQ(scales.size(), row.scales.size()) << row.fit;
    for (size_t i = 0; i < scales.size(); ++i) {
      EXPECT_NEAR(scales[i], row.scales[i], 1e-4) << row.fit << " step " << i;
    }
  }
}

TEST(PageView, FitsTheScreenAreaKeepingTheProportions) {
  const struct {
    cv::Size image, area, view;
  } rows[] = {
      {{2480, 3508}, {1584, 1160}, {820, 1160}},  // height decides
      {{3508, 2480}, {1584, 1160}, {1584, 1119}},  // width decides
      {{1000, 2000}, {500, 1000}, {500, 1000}},   // exactly
      {{1000, 2000}, {501, 1000}, {500, 1000}},
      {{100, 50}, {1000, 1000}, {1000, 500}},     // larger than its pixels
      {{20000, 1}, {800, 600}, {800, 1}},         // never below one pixel
  };
  for (const auto& row : rows) {
    const PageView view(0, row.image, row.area);
    EXPECT_EQ(view.viewSize(), row.view) << row.image << " in " << row.area;
    EXPECT_EQ(view.zoomStep(), 0);
    EXPECT_EQ(view.pan(), cv::Point(0, 0));
    EXPECT_EQ(view.VisibleImageRect(), cv::Rect(cv::Point(0, 0), row.image))
        << "the whole page shows";
  }
}

// A page of 1000 x 2000 in a window of 500 x 1000: the fit is 0.5 and the
// steps are 0.5, 0.707, 1, 2, 3, 4, 6, 8.
TEST(PageView, ViewPixelsToImagePixelsAtSeveralZoomsAndPans) {
  const struct {
    const char* what;
    int zoomSteps;         // from the fit
    cv::Point around;      // the view pixel the zoom keeps in place
    cv::Point panBy;       // then a pan, in view pixels
    double scale;
    cv::Point pan;         // expected
    cv::Point viewPixel;
    cv::Point imagePixel;  // expected
  } rows[] = {
      {"fit, first pixel", 0, {0, 0}, {0, 0}, 0.5, {0, 0}, {0, 0}, {1, 1}},
      {"fit, last pixel", 0, {0, 0}, {0, 0}, 0.5, {0, 0}, {499, 999}, {999, 1999}},
      {"fit, middle", 0, {0, 0}, {0, 0}, 0.5, {0, 0}, {250, 500}, {501, 1001}},
      // The image point 1 under view pixel 0 stays under it.
      {"x2 at the corner", 3, {0, 0}, {0, 0}, 2, {2, 2}, {0, 0}, {1, 1}},
      {"x2, next pixel in", 3, {0, 0}, {0, 0}, 2, {2, 2}, {1, 1}, {1, 1}},
      {"x2, the pixel after", 3, {0, 0}, {0, 0}, 2, {2, 2}, {2, 2}, {2, 2}},
      // Panned to the far corner and no further: 2000 - 500, 4000 - 1000.
      {"x2, panned past the end", 3, {0, 0}, {5000, 5000}, 2, {1500, 3000}, {499, 999},
       {999, 1999}},
      {"x2, two pixels before the end", 3, {0, 0}, {5000, 5000}, 2, {1500, 3000}, {497, 997},
       {998, 1998}},
      {"x2, panned back past the start", 3, {0, 0}, {-50, -9}, 2, {0, 0}, {0, 0}, {0, 0}},
      // Image point (501, 1001) under the window's middle stays there at x3.
      {"x3 at the middle", 4, {250, 500}, {0, 0}, 3, {1253, 2503}, {250, 500}, {501, 1001}},
      {"x3, one view pixel right", 4, {250, 500}, {0, 0}, 3, {1253, 2503}, {251, 500},
       {501, 1001}},
      {"x3, two right", 4, {250, 500}, {0, 0}, 3, {1253, 2503}, {252, 500}, {501, 1001}},
      {"x3, three right", 4, {250, 500}, {0, 0}, 3, {1253, 2503}, {253, 500}, {502, 1001}},
      {"x3, panned by 7", 4, {250, 500}, {7, -7}, 3, {1260, 2496}, {250, 500}, {503, 998}},
      {"x8 at the middle", 7, {250, 500}, {0, 0}, 8, {3758, 7508}, {250, 500}, {501, 1001}},
      {"x8, seven right", 7, {250, 500}, {0, 0}, 8, {3758, 7508}, {257, 500}, {501, 1001}},
      {"x8, eight right", 7, {250, 500}, {0, 0}, 8, {3758, 7508}, {258, 500}, {502, 1001}},
      {"x8 asked for x12: the last step", 12, {250, 500}, {0, 0}, 8, {3758, 7508}, {250, 500},
       {501, 1001}},
      {"outside the window: the nearest shown", 3, {0, 0}, {0, 0}, 2, {2, 2}, {-40, 5000},
       {1, 500}},
  };
  for (const auto& row : rows) {
    PageView view(3, cv::Size(1000, 2000), cv::Size(500, 1000));
    view.Zoom(row.zoomSteps, row.around);
    view.Pan(row.panBy);
    EXPECT_EQ(view.page(), 3);
    EXPECT_DOUBLE_EQ(view.scale(), row.scale) << row.what;
    EXPECT_EQ(view.pan(), row.pan) << row.what;
    EXPECT_EQ(view.ViewToImage(row.viewPixel), row.imagePixel) << row.what;
    EXPECT_EQ(view.viewSize(), cv::Size(500, 1000)) << row.what << ": the window keeps its size";
  }
}

TEST(PageView, TheCentreOfAnImagePixelMapsBackToIt) {
  PageView view(0, cv::Size(1000, 2000), cv::Size(500, 1000));
  for (int steps : {0, 2, 3, 4, 5, 7}) {
    view.Zoom(steps - view.zoomStep(), cv::Point(250, 500));
    const cv::Rect visible = view.VisibleImageRect();
    for (const cv::Point image : {visible.tl(), visible.br() - cv::Point(1, 1),
                                  cv::Point(visible.x + visible.width / 3, visible.y + 7)}) {
      const cv::Point inView = view.PixelCentreInView(image);
      if (view.scale() >= 1) {
        EXPECT_EQ(view.ViewToImage(inView), image) << "scale " << view.scale();
      } else {
        // A view pixel spans more than one image pixel.
        const cv::Point back = view.ViewToImage(inView);
        EXPECT_LE(std::abs(back.x - image.x), 1) << "scale " << view.scale();
        EXPECT_LE(std::abs(back.y - image.y), 1) << "scale " << view.scale();
      }
    }
  }
}

TEST(PageView, ZoomAndPanSayWhetherTheyChangedAnything) {
  PageView view(0, cv::Size(1000, 2000), cv::Size(500, 1000));
  EXPECT_FALSE(view.Zoom(-1, cv::Point(10, 10))) << "the fit is the smallest";
  EXPECT_FALSE(view.Pan(cv::Point(40, 40))) << "the whole page shows: nowhere to go";
  EXPECT_TRUE(view.Zoom(100, cv::Point(10, 10)));
  EXPECT_DOUBLE_EQ(view.scale(), kMaxPageViewScale);
  EXPECT_FALSE(view.Zoom(1, cv::Point(10, 10)));
  EXPECT_TRUE(view.Pan(cv::Point(-1, 0)) || view.Pan(cv::Point(1, 0)));
  EXPECT_TRUE(view.Zoom(-100, cv::Point(10, 10)));
  EXPECT_EQ(view.pan(), cv::Point(0, 0)) << "back at the fit, the whole page shows";
}

}  // namespace
}  // namespace veld
