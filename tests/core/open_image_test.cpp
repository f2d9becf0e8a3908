#include "commands/open_image.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace veld {
namespace {

using testing::MakePage;
using testing::TempDir;

TEST(OpenImageIntoGrid, AppendsTheImageUnderItsFileName) {
  TempDir dir;
  const std::string first = dir.WriteImage("page 01.jpg", MakePage(1000, 1520, cv::Scalar(0, 0, 255)));
  const std::string second = dir.WriteImage("page 02.jpg", MakePage(700, 990, cv::Scalar(255, 0, 0)));
  Workspace ws;
  ASSERT_TRUE(OpenImageIntoGrid(ws, first).ok());
  EXPECT_EQ(ws.imagePath, "page 01.jpg");
  EXPECT_EQ(ws.currentImage.size(), cv::Size(1000, 1520));
  EXPECT_EQ(ws.imageGrid.canvas.size(), cv::Size(600, 800));

  ASSERT_TRUE(OpenImageIntoGrid(ws, second).ok());
  ASSERT_TRUE(OpenImageIntoGrid(ws, first).ok());
  EXPECT_EQ(ws.imageGrid.imageNames,
            (std::vector<std::string>{"page 01.jpg", "page 02.jpg", "page 01.jpg"}));
  EXPECT_EQ(ws.imageGrid.imageWidths, (std::vector<int>{1000, 700, 1000}));
  EXPECT_EQ(ws.imageGrid.imageHeights, (std::vector<int>{1520, 990, 1520}));
  EXPECT_EQ(ws.imageGrid.canvas.size(), cv::Size(600, 798));
}

TEST(OpenImageIntoGrid, AFileThatIsNoImageLeavesTheGridAsItWas) {
  TempDir dir;
  Workspace ws;
  ASSERT_TRUE(OpenImageIntoGrid(ws, dir.WriteImage("a.jpg", MakePage(90, 120, cv::Scalar(0, 255, 0)))).ok());
  const cv::Mat canvasBefore = ws.imageGrid.canvas;
  const cv::Mat currentBefore = ws.currentImage;

  const std::string broken = dir.WriteBytes("broken.jpg", "\xFF\xD8\xFF\xE0 not really");
  const Status status = OpenImageIntoGrid(ws, broken);
  EXPECT_FALSE(status.ok());
  EXPECT_FALSE(status.reason().empty());
  EXPECT_EQ(ws.imageGrid.size(), 1);
  EXPECT_EQ(ws.imageGrid.canvas.data, canvasBefore.data);
  EXPECT_EQ(ws.currentImage.data, currentBefore.data);
}

}  // namespace
}  // namespace veld
