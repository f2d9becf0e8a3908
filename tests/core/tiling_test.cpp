#include "views/tiling.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "support/temp_dir.h"
#include "views/grid_layout.h"

namespace veld {
namespace {

using testing::MakePage;

// The canvas computed pixel by pixel, the slow way: each image resized on its
// own, then every canvas pixel looked up in the resized image of its cell.
cv::Mat TileByPixels(const std::vector<cv::Mat>& images) {
  const int n = static_cast<int>(images.size());
  const int columns = static_cast<int>(std::sqrt(double(n)));
  const int rows = n / columns + (n % columns > 0 ? 1 : 0);
  const int cw = 600 / columns, ch = 800 / rows;
  std::vector<cv::Mat> resized;
  for (const cv::Mat& image : images) {
    cv::Mat copy;
    cv::resize(image, copy, cv::Size(cw, ch), 0, 0, 1);
    resized.push_back(copy);
  }
  cv::Mat canvas;
  canvas.create(rows * ch, columns * cw, CV_8UC3);
  for (int i = 0; i < canvas.rows; ++i) {
    for (int j = 0; j < canvas.cols; ++j) {
      const int m = (i / ch) * columns + j / cw;
      canvas.at<cv::Vec3b>(i, j) =
          m < n ? resized[m].at<cv::Vec3b>(i % ch, j % cw) : cv::Vec3b(0, 0, 0);
    }
  }
  return canvas;
}

std::vector<cv::Mat> Pages(int n) {
  std::vector<cv::Mat> pages;
  for (int m = 0; m < n; ++m) {
    // Sizes vary so that every image is stretched by other factors.
    pages.push_back(MakePage(300 + 97 * m, 420 + 61 * m,
                             cv::Scalar(40 * m % 256, 255 - 30 * m % 256, 90)));
  }
  return pages;
}

class TilingCounts : public ::testing::TestWithParam<int> {};

TEST_P(TilingCounts, EqualsThePixelByPixelTiling) {
  const std::vector<cv::Mat> pages = Pages(GetParam());
  const cv::Mat canvas = TileImages(pages);
  const cv::Mat expected = TileByPixels(pages);
  ASSERT_EQ(canvas.type(), CV_8UC3);
  ASSERT_EQ(canvas.size(), expected.size());
  EXPECT_EQ(cv::norm(canvas, expected, cv::NORM_INF), 0.0);
}

INSTANTIATE_TEST_SUITE_P(ImageCounts, TilingCounts,
                         ::testing::Values(1, 2, 3, 4, 5, 7, 10, 17));

TEST(Tiling, EmptyCellsAreBlackAndSourcesUntouched) {
  std::vector<cv::Mat> pages = Pages(5);
  std::vector<cv::Mat> before;
  for (const cv::Mat& page : pages) before.push_back(page.clone());
  const cv::Mat canvas = TileImages(pages);
  // Five images: 2 x 3 cells of 300 x 266; the bottom-right cell is empty.
  const cv::Mat emptyCell = canvas(cv::Rect(300, 532, 300, 266));
  EXPECT_EQ(cv::countNonZero(emptyCell.reshape(1)), 0);
  for (size_t m = 0; m < pages.size(); ++m) {
    EXPECT_EQ(cv::norm(pages[m], before[m], cv::NORM_INF), 0.0) << m;
  }
}

TEST(Tiling, NoImagesGiveAnEmptyCanvas) { EXPECT_TRUE(TileImages({}).empty()); }

TEST(AppendImage, KeepsEarlierImagesAndRecordsFileSizes) {
  const cv::Mat first = MakePage(1240, 1754, cv::Scalar(0, 0, 255));
  const cv::Mat second = MakePage(2480, 3508, cv::Scalar(255, 0, 0));
  ImageGrid grid = AppendImage({}, {}, first, "page_014.jpg");
  grid = AppendImage(grid.images, grid.imageNames, second, "page_015.jpg");
  grid = AppendImage(grid.images, grid.imageNames, first, "page_014.jpg");

  ASSERT_EQ(grid.size(), 3);
  EXPECT_EQ(grid.imageNames,
            (std::vector<std::string>{"page_014.jpg", "page_015.jpg", "page_014.jpg"}));
  EXPECT_EQ(grid.imageWidths, (std::vector<int>{1240, 2480, 1240}));
  EXPECT_EQ(grid.imageHeights, (std::vector<int>{1754, 3508, 1754}));
  EXPECT_EQ(grid.canvas.size(), cv::Size(600, 798));
  // The same file opened twice gets a cell of its own, with the same pixels.
  EXPECT_EQ(cv::norm(grid.canvas(cv::Rect(0, 0, 600, 266)),
                     grid.canvas(cv::Rect(0, 532, 600, 266)), cv::NORM_INF),
            0.0);
  EXPECT_EQ(grid.images[0].data, first.data) << "images are shared, not copied";
}

}  // namespace
}  // namespace veld
