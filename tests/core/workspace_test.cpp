/*
 * Fills a workspace with an image, a loaded annotation, a selected region and a half-finished
 * click, resets it once, and compares field by field what must be cleared with what must survive.
 */
#include "workspace/workspace.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "views/tiling.h"

namespace veld {
namespace {

TEST(ResetAnnotationState, DropsTheAnnotationPartAndKeepsTheRest) {
  Workspace ws;
  const cv::Mat page = testing::MakePage(120, 160, cv::Scalar(0, 0, 255));
  ws.imageGrid = AppendImage({}, {}, page, "page.jpg");
  // Each field the reset must clear first gets a value other than its cleared one, so a field it
  // skipped fails below.
  ws.currentImage = page;
  ws.imagePath = "page.jpg";
  ws.annotationFilePath = "/tmp/page.xml";
  Region region{"table", "0", {{1, 2}, {30, 2}, {30, 40}, {1, 40}}};
  ws.canvasAnnotation = ImageAnnotation{"temp", {region}, "800", "600"};
  ws.annotations = {ImageAnnotation{"page.jpg", {region}, "160", "120"}};
  ws.loadedFiles = {"/tmp/page.xml"};
  ws.selectedRegion = region;
  ws.firstCorner = cv::Point(5, 6);
  ws.clickState = kNewRegionPending;
  ws.lastRegionType = 13;

  ResetAnnotationState(ws);

  EXPECT_TRUE(ws.currentImage.empty());
  EXPECT_EQ(ws.imagePath, "");
  EXPECT_EQ(ws.annotationFilePath, "");
  EXPECT_TRUE(ws.annotations.empty());
  EXPECT_TRUE(ws.loadedFiles.empty());
  EXPECT_EQ(ws.firstCorner, cv::Point(-1, -1));
  EXPECT_EQ(ws.selectedRegion.regionType, "");
  // A cleared selection has the id "n", not an empty one.
  EXPECT_EQ(ws.selectedRegion.regionID, "n");
  EXPECT_TRUE(ws.selectedRegion.regionPoints.empty());
  EXPECT_EQ(ws.canvasAnnotation.imageName, "");
  EXPECT_EQ(ws.canvasAnnotation.imageWidth, "");
  EXPECT_EQ(ws.canvasAnnotation.imageHeight, "");
  EXPECT_TRUE(ws.canvasAnnotation.regions.empty());
  EXPECT_EQ(ws.clickState, kIdle) << "a corner pending on the dropped regions ends";
  // Kept as they were.
  EXPECT_EQ(ws.imageGrid.size(), 1);
  EXPECT_FALSE(ws.imageGrid.canvas.empty());
  // The test never sets the window name, so this is the one a new workspace has.
  EXPECT_EQ(ws.windowName, "image");
  EXPECT_EQ(ws.lastRegionType, 13);
}

}  // namespace
}  // namespace veld
