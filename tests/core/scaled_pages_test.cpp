// Pages opened at the scale their view needs: the whole size known exactly,
// the pixels kept in the cache only, and the views reading them from there.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include "commands/open_image.h"
#include "marking/region_marker.h"
#include "model/decode_scale.h"
#include "model/page_decode.h"
#include "model/page_pixels.h"
#include "support/crafted_images.h"
#include "views/grid_layout.h"
#include "support/document_views.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace veld {
namespace {

using testing::MakePage;
using testing::TempDir;

struct ScaledCase {
  const char* what;
  std::string name;
  std::string bytes;
  cv::Size shownAt;
  cv::Size whole;      // the size a whole decode gives
  ImageScale scale;    // the scale decoded at
};

TEST(ReadPageScaled, KnowsTheWholeSizeAtEveryScale) {
  const cv::Mat page = MakePage(1000, 1414, cv::Scalar(40, 90, 200));
  const cv::Mat nearlySquare = MakePage(1000, 1002, cv::Scalar(0, 0, 0));
  const std::vector<ScaledCase> cases = {
      {"JPEG, a small cell", "a.jpg", testing::Encode(".jpg", page), {100, 141}, {1000, 1414},
       ImageScale::kEighth},
      {"JPEG, the page view's fit", "b.jpg", testing::Encode(".jpg", page), {400, 600},
       {1000, 1414}, ImageScale::kHalf},
      {"JPEG, shown whole", "c.jpg", testing::Encode(".jpg", page), {}, {1000, 1414},
       ImageScale::kWhole},
      {"PNG, a small cell", "d.png", testing::Encode(".png", page), {100, 141}, {1000, 1414},
       ImageScale::kEighth},
      {"JPEG turned by its Exif orientation", "e.jpg", testing::JpegWithOrientation6(page),
       {100, 100}, {1414, 1000}, ImageScale::kEighth},
      // Rounded down, 1000 x 1002 at 1/8 is 125 x 125 either way up: the
      // whole size is not guessed.
      {"PNG, nearly square", "f.png", testing::Encode(".png", nearlySquare), {100, 100},
       {1000, 1002}, ImageScale::kWhole},
  };
  TempDir dir;
  for (const ScaledCase& c : cases) {
    const std::string path = dir.WriteBytes(c.name, c.bytes);
    ScaledPage scaled;
    ASSERT_TRUE(ReadPageScaled(path, c.shownAt, &scaled).ok()) << c.what;
    EXPECT_EQ(scaled.wholeSize, c.whole) << c.what;
    EXPECT_EQ(scaled.scale, c.scale) << c.what;
    cv::Mat expected;
    ASSERT_TRUE(ReadImageFile(path, &expected, nullptr, c.scale).ok()) << c.what;
    EXPECT_EQ(cv::norm(scaled.pixels, expected, cv::NORM_INF), 0.0)
        << c.what << ": the pixels of a decode at that scale";
  }
}

// A fixture of three pages opened from files through a cache.
class CachedPages : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      paths_.push_back(dir_.WriteImage("p" + std::to_string(i + 1) + ".jpg",
                                       MakePage(1200, 1600, cv::Scalar(60 * i, 80, 200))));
      const OpenedImage opened = OpenPageImage(document_, paths_.back(), &cache_, Cell());
      ASSERT_TRUE(opened.status.ok()) << opened.status.reason();
    }
  }

  TempDir dir_;
  std::vector<std::string> paths_;
  Document document_;
  DecodedPageCache cache_{64u << 20};
  // The cell of the canvas of the three pages, which the opens decode for.
  static cv::Size Cell() {
    const GridLayout layout = ComputeGridLayout(3);
    return cv::Size(layout.cellWidth, layout.cellHeight);
  }
};

TEST_F(CachedPages, HoldNoPixelsButTheirSizeAndTileFromTheCache) {
  for (const Page& page : document_.pages()) {
    EXPECT_TRUE(page.image.pixels.empty());
    EXPECT_EQ(page.image.size(), cv::Size(1200, 1600));
    EXPECT_TRUE(cache_.Holds(page.image.path, ScaleForSize(page.image.size(), Cell())))
        << "the open's own decode";
  }
  const int decodes = cache_.counts().decodes;
  CanvasView view;
  const ImageGrid& grid = view.Grid(document_, &cache_);
  EXPECT_EQ(cache_.counts().decodes, decodes) << "tiled from the decodes of the opens";
  EXPECT_TRUE(grid.images.empty());
  EXPECT_EQ(grid.imageWidths, (std::vector<int>{1200, 1200, 1200}));
  // Each cell shows its page: the middle of its tinted band has its own blue.
  const GridLayout layout = ComputeGridLayout(3);
  for (int m = 0; m < 3; ++m) {
    const cv::Vec3b centre = grid.canvas.at<cv::Vec3b>(
        layout.CellRect(m).tl() + cv::Point(layout.cellWidth / 2, layout.cellHeight * 5 / 12));
    EXPECT_NEAR(centre[0], 60 * m, 6) << "page " << m;
  }
}

TEST_F(CachedPages, AnImageChangedOnDiskIsNotShownUnderTheOldSize) {
  dir_.WriteImage("p2.jpg", MakePage(800, 1600, cv::Scalar(0, 0, 0)));
  PagePixels pixels;
  const Status status =
      GetPagePixels(&cache_, document_.page(1).image, ImageScale::kWhole, &pixels);
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.reason().find("changed on disk"), std::string::npos) << status.reason();
  EXPECT_FALSE(pixels.pixels);
}

TEST_F(CachedPages, ThePageViewHoldsOnlyItsPageAndAsksForThoseBesideIt) {
  testing::RecordingWindow window;
  testing::ScriptedChooser chooser;
  testing::AnsweringRetypeQuestion retype;
  RegionMarker marker(document_, chooser, retype, window, &cache_);
  ASSERT_TRUE(marker.ShowRegions().ok());
  // A screen of 600 x 800 fits the page at a half: the half decode is shown.
  ASSERT_TRUE(marker.EnterPageView(1, cv::Size(600, 800)));
  cache_.FinishPrefetches();
  EXPECT_TRUE(cache_.Holds(paths_[1], ImageScale::kHalf));
  EXPECT_TRUE(cache_.Holds(paths_[0], ImageScale::kHalf)) << "the previous page, ahead";
  EXPECT_TRUE(cache_.Holds(paths_[2], ImageScale::kHalf)) << "the next page, ahead";
  EXPECT_FALSE(cache_.Holds(paths_[1], ImageScale::kWhole)) << "no whole decode for the fit";
  const int decodes = cache_.counts().decodes;
  ASSERT_TRUE(marker.TurnPage(RegionMarker::PageTurn::kNext));
  EXPECT_EQ(cache_.counts().decodes, decodes) << "the next page was decoded ahead";
  // It is shown: its own blue in the middle of its tinted band.
  const cv::Vec3b middle =
      window.image.at<cv::Vec3b>(window.image.rows * 5 / 12, window.image.cols / 2);
  EXPECT_NEAR(middle[0], 120, 6);
}

}  // namespace
}  // namespace veld
