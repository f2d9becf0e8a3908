// Regions that hold exact image points: marked in the page view, snapped to
// their ink. Where they are drawn on the tiled canvas, what a save writes for
// them, and that undo and redo keep them exact.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "marking/region_marker.h"
#include "support/fakes.h"
#include "support/regions.h"
#include "workspace/canvas_regions.h"
#include "views/image_to_canvas.h"
#include "views/split_regions.h"
#include "views/tiling.h"

namespace veld {
namespace {

using testing::Corners;
using testing::RecordingWindow;
using testing::ScriptedChooser;

// Three A4 pages at 300 dpi, one column of 600 x 266 cells; the second holds
// a block of print at x 1000..1399, y 1500..1699 on white paper.
class ExactRegionsTest : public ::testing::Test {
 protected:
  ExactRegionsTest() : regions_(ws_), marker_(ws_, regions_, chooser_, window_) {
    cv::Mat printed(3508, 2480, CV_8UC3, cv::Scalar(250, 250, 250));
    cv::rectangle(printed, cv::Point(1000, 1500), cv::Point(1399, 1699), cv::Scalar(10, 10, 10),
                  cv::FILLED);
    for (const auto& [name, image] :
         {std::pair<std::string, cv::Mat>{"a.jpg", cv::Mat(3508, 2480, CV_8UC3, cv::Scalar(200))},
          {"b.jpg", printed},
          {"c.jpg", cv::Mat(3508, 2480, CV_8UC3, cv::Scalar(200))}}) {
      ws_.imageGrid = AppendImage(ws_.imageGrid.images, ws_.imageGrid.imageNames, image, name);
    }
    regions_.StartHistory();
  }

  const std::vector<cv::Point>& SavedPoints(int page, int index) {
    ws_.annotations = SplitRegionsByImage(ws_.canvasAnnotation, ws_.imageGrid);
    return ws_.annotations.at(page).regions.at(index).regionPoints;
  }

  Workspace ws_;
  ScriptedChooser chooser_;
  RecordingWindow window_;
  CanvasRegions regions_;
  RegionMarker marker_;
};

TEST_F(ExactRegionsTest, DrawnWhereALoadWouldDrawThemAndSavedExactly) {
  const struct {
    const char* what;
    int page;
    std::vector<cv::Point> image;
    std::vector<cv::Point> canvas;
  } rows[] = {
      // 1001 / (2480 / 600) = 242.2, 1502 / (3508 / 266) = 113.9: truncated,
      // then moved into the second cell, which starts at y 266.
      {"second page", 1, Corners(1001, 1502, 1101, 1622), Corners(242, 379, 266, 388)},
      {"its last pixel", 1, Corners(0, 0, 2479, 3507), Corners(0, 266, 599, 531)},
      {"third page", 2, Corners(4, 13, 5, 14), Corners(0, 532, 1, 533)},
  };
  for (const auto& row : rows) {
    regions_.AddExact("table", row.page, row.image);
    const Region& added = ws_.canvasAnnotation.regions.back();
    EXPECT_EQ(added.regionPoints, row.canvas) << row.what;
    const int index = static_cast<int>(ws_.annotations.at(row.page).regions.size()) - 1;
    EXPECT_EQ(ws_.annotations.at(row.page).regions.at(index).regionPoints, row.image)
        << row.what << ": the split, and so the save, gives the exact points";
    EXPECT_EQ(PageOfRegion(added, ws_.imageGrid), row.page) << row.what;
  }
  // A page the grid does not hold adds nothing.
  regions_.AddExact("table", 3, Corners(1, 1, 5, 5));
  EXPECT_EQ(ws_.canvasAnnotation.regions.size(), 3u);
  // Re-marked on the tiled canvas, a region is converted from canvas pixels.
  regions_.Remark(0, "title", Corners(242, 379, 266, 388));
  EXPECT_EQ(SavedPoints(1, 0), Corners(1000, 1490, 1099, 1608));
}

TEST_F(ExactRegionsTest, MarkedInThePageViewAtTheImagePixelsClicked) {
  ASSERT_TRUE(marker_.EnterPageView(1, cv::Size(1240, 1754)));  // a fit of 0.5
  ASSERT_NE(marker_.pageView(), nullptr);
  EXPECT_EQ(window_.image.size(), cv::Size(1240, 1754));
  // To x 2 around window pixel (500, 750), which shows image pixel (1001, 1501).
  ASSERT_TRUE(marker_.ZoomAt(3, cv::Point(500, 750)));  // 0.5, 0.71, 1, 2
  ASSERT_DOUBLE_EQ(marker_.pageView()->scale(), 2.0);
  EXPECT_EQ(marker_.pageView()->ViewToImage(cv::Point(500, 750)), cv::Point(1001, 1501));
  chooser_.script = {13};
  marker_.OnMouse(kRightButtonDown, 500, 750);
  EXPECT_EQ(ws_.firstCorner, cv::Point(1001, 1501));
  marker_.OnMouse(kRightButtonDown, 700, 990);  // (1101, 1621) at x 2
  ASSERT_EQ(ws_.canvasAnnotation.regions.size(), 1u);
  EXPECT_EQ(ws_.canvasAnnotation.regions[0].regionType, "table");
  EXPECT_EQ(SavedPoints(1, 0), Corners(1001, 1501, 1101, 1621));

  // Selected in the page view by a click inside it, deleted by a right click.
  marker_.OnMouse(kLeftButtonDown, 600, 800);
  EXPECT_EQ(ws_.clickState, kSelected);
  marker_.OnMouse(kRightButtonDown, 600, 800);
  EXPECT_TRUE(ws_.canvasAnnotation.regions.empty());
  ASSERT_TRUE(marker_.Undo());
  EXPECT_EQ(SavedPoints(1, 0), Corners(1001, 1501, 1101, 1621)) << "back exact after the undo";

  ASSERT_TRUE(marker_.LeavePageView());
  EXPECT_EQ(window_.image.size(), ws_.imageGrid.canvas.size());
  EXPECT_EQ(marker_.pageView(), nullptr);
}

TEST_F(ExactRegionsTest, ClicksInThePageViewHitOnlyThatPagesRegions) {
  // A box on the first page covering the same cell pixels, relative to its
  // cell, as the view's click below.
  regions_.Add("title", Corners(10, 10, 590, 250));
  ASSERT_TRUE(marker_.EnterPageView(1, cv::Size(1240, 1754)));
  marker_.OnMouse(kLeftButtonDown, 600, 800);
  EXPECT_EQ(ws_.clickState, kIdle) << "the first page's region is not on this page";
}

TEST_F(ExactRegionsTest, SnapToInkIsOneStepAndStaysExactThroughUndoAndRedo) {
  // A coarse box on the tiled canvas around the print of the second page.
  regions_.Add("paragraph", Corners(200, 266 + 100, 400, 266 + 150));
  ws_.clickState = kSelected;
  ws_.selectedRegion = ws_.canvasAnnotation.regions[0];
  const std::vector<cv::Point> coarse = SavedPoints(1, 0);
  ASSERT_TRUE(marker_.SnapSelection());
  const std::vector<cv::Point> snapped = Corners(997, 1497, 1402, 1702);
  EXPECT_EQ(SavedPoints(1, 0), snapped);
  EXPECT_EQ(ws_.canvasAnnotation.regions[0].regionType, "paragraph");
  EXPECT_EQ(ws_.clickState, kSelected) << "the snapped region stays selected";
  EXPECT_TRUE(marker_.SnapSelection()) << "snapping again finds the same ink";
  EXPECT_EQ(regions_.UndoableSteps(), 2u) << "the box, and one snap: the second changed nothing";

  ASSERT_TRUE(marker_.Undo());
  EXPECT_EQ(SavedPoints(1, 0), coarse);
  ASSERT_TRUE(marker_.Redo());
  EXPECT_EQ(SavedPoints(1, 0), snapped);
  EXPECT_TRUE(ws_.unsavedChanges);

  // A box over paper only stays as it is, and is no step.
  regions_.Add("caption", Corners(20, 266 + 20, 100, 266 + 60));
  ws_.clickState = kSelected;
  ws_.selectedRegion = ws_.canvasAnnotation.regions[1];
  const std::size_t steps = regions_.UndoableSteps();
  EXPECT_FALSE(marker_.SnapSelection());
  EXPECT_EQ(regions_.UndoableSteps(), steps);
  EXPECT_EQ(ws_.canvasAnnotation.regions[1].regionPoints, Corners(20, 286, 100, 326));
  // Nothing selected: nothing to snap.
  ws_.clickState = kIdle;
  EXPECT_FALSE(marker_.SnapSelection());
}

TEST_F(ExactRegionsTest, AnExactChangeTheCanvasCannotShowIsStillUnsaved) {
  regions_.AddExact("table", 1, Corners(1001, 1502, 1101, 1622));
  regions_.StartHistory();  // as after a save
  ASSERT_FALSE(ws_.unsavedChanges);
  // One image pixel further: the same canvas pixels (1102 / 4.13 is 266.6).
  regions_.RemarkExact(0, "table", 1, Corners(1001, 1502, 1102, 1622));
  EXPECT_EQ(ws_.canvasAnnotation.regions[0].regionPoints, Corners(242, 379, 266, 388));
  EXPECT_TRUE(ws_.unsavedChanges);
  EXPECT_EQ(regions_.UndoableSteps(), 1u);
  regions_.RemarkExact(0, "table", 1, Corners(1001, 1502, 1102, 1622));
  EXPECT_EQ(regions_.UndoableSteps(), 1u) << "the same exact box again is no change";
}

TEST_F(ExactRegionsTest, ThePageViewEndsWhenTheImagesChange) {
  ASSERT_TRUE(marker_.EnterPageView(2, cv::Size(800, 800)));
  ws_.imageGrid = AppendImage(ws_.imageGrid.images, ws_.imageGrid.imageNames,
                              cv::Mat(100, 100, CV_8UC3, cv::Scalar(9, 9, 9)), "d.jpg");
  EXPECT_EQ(marker_.pageView(), nullptr);
  EXPECT_FALSE(marker_.EnterPageView(4, cv::Size(800, 800))) << "no such page";
  EXPECT_FALSE(marker_.LeavePageView());
}

}  // namespace
}  // namespace veld
