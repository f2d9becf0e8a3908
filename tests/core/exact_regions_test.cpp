// Regions held in exact image points: marked in the page view, snapped to
// their ink, added in image pixels. Where they are drawn on the tiled canvas,
// what a save writes for them, and that undo and redo keep them exact.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "commands/save_command.h"
#include "marking/region_marker.h"
#include "support/document_views.h"
#include "support/fakes.h"
#include "support/regions.h"
#include "views/canvas_view.h"
#include "views/split_regions.h"

namespace veld {
namespace {

using testing::CanvasAnnotationOf;
using testing::Corners;
using testing::RecordingWindow;
using testing::AnsweringRetypeQuestion;
using testing::ScriptedChooser;

// Three A4 pages at 300 dpi, one column of 600 x 266 cells; the second holds
// a block of print at x 1000..1399, y 1500..1699 on white paper.
class ExactRegionsTest : public ::testing::Test {
 protected:
  ExactRegionsTest() : marker_(document_, chooser_, retype_, window_) {
    cv::Mat printed(3508, 2480, CV_8UC3, cv::Scalar(250, 250, 250));
    cv::rectangle(printed, cv::Point(1000, 1500), cv::Point(1399, 1699), cv::Scalar(10, 10, 10),
                  cv::FILLED);
    for (const auto& [name, image] :
         {std::pair<std::string, cv::Mat>{"a.jpg", cv::Mat(3508, 2480, CV_8UC3, cv::Scalar(200))},
          {"b.jpg", printed},
          {"c.jpg", cv::Mat(3508, 2480, CV_8UC3, cv::Scalar(200))}}) {
      document_.AddPage(PageImage{name, name, image});
    }
  }

  // What a save writes for region `index` of page `page`.
  std::vector<cv::Point> SavedPoints(int page, int index) const {
    return AnnotationOfPage(document_.page(page)).regions.at(index).regionPoints;
  }

  // A box marked at canvas corners `corners` on page `page`, as the marker
  // adds it.
  void Mark(int page, const std::string& type, const std::vector<cv::Point>& corners) {
    Region region =
        CanvasBoxOnPage(corners, page, document_.pageCount(), document_.page(page).image.size());
    region.regionType = type;
    document_.AddRegion(page, region);
  }

  Document document_;
  ScriptedChooser chooser_;
  AnsweringRetypeQuestion retype_;
  RecordingWindow window_;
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
    document_.AddRegion(row.page, Region{"table", "", row.image});
    const CanvasRegions shown = RegionsOnCanvas(document_);
    const Region& added = shown.annotation.regions.back();
    EXPECT_EQ(shown.refs.back(),
              (RegionRef{row.page, static_cast<int>(document_.page(row.page).regions.size()) - 1}))
        << row.what;
    EXPECT_EQ(added.regionPoints, row.canvas) << row.what;
    const int index = static_cast<int>(document_.page(row.page).regions.size()) - 1;
    EXPECT_EQ(SavedPoints(row.page, index), row.image)
        << row.what << ": the save gives the exact points";
    EXPECT_EQ(PageOfRegion(added, testing::GridOf(document_)), row.page) << row.what;
  }
  // A page the document does not hold adds nothing.
  document_.AddRegion(3, Region{"table", "", Corners(1, 1, 5, 5)});
  EXPECT_EQ(document_.regionCount(), 3u);
  // Re-marked on the tiled canvas, a region is converted from canvas pixels.
  chooser_.script = {3};
  marker_.OnMouse(kLeftButtonDown, 250, 383);  // select the first, inside its box
  ASSERT_EQ(marker_.selection(), (RegionRef{1, 0}));
  marker_.OnMouse(kLeftButtonDown, 242, 379);
  marker_.OnMouse(kLeftButtonDown, 266, 388);
  EXPECT_EQ(document_.page(1).regions.at(0).regionType, "title");
  EXPECT_EQ(SavedPoints(1, 0), Corners(1000, 1490, 1099, 1608));
  EXPECT_EQ(CanvasAnnotationOf(document_).regions.at(0).regionPoints, Corners(242, 379, 266, 388))
      << "drawn where it was marked";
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
  EXPECT_EQ(marker_.firstCorner(), cv::Point(1001, 1501));
  marker_.OnMouse(kRightButtonDown, 700, 990);  // (1101, 1621) at x 2
  ASSERT_EQ(document_.regionCount(), 1u);
  ASSERT_EQ(document_.page(1).regions.size(), 1u);
  EXPECT_EQ(document_.page(1).regions[0].regionType, "table");
  EXPECT_EQ(SavedPoints(1, 0), Corners(1001, 1501, 1101, 1621));
  // On the tiled canvas it is drawn by the rule that draws a file's regions.
  EXPECT_EQ(CanvasAnnotationOf(document_).regions.at(0).regionPoints, Corners(242, 379, 266, 388));

  // Selected in the page view by a click inside it, deleted by a right click.
  marker_.OnMouse(kLeftButtonDown, 600, 800);
  EXPECT_EQ(marker_.state(), kSelected);
  EXPECT_EQ(marker_.selection(), (RegionRef{1, 0}));
  marker_.OnMouse(kRightButtonDown, 600, 800);
  EXPECT_EQ(document_.regionCount(), 0u);
  ASSERT_TRUE(marker_.Undo());
  EXPECT_EQ(SavedPoints(1, 0), Corners(1001, 1501, 1101, 1621)) << "back exact after the undo";

  ASSERT_TRUE(marker_.LeavePageView());
  EXPECT_EQ(window_.image.size(), marker_.canvasGrid().canvas.size());
  EXPECT_EQ(marker_.pageView(), nullptr);
}

TEST_F(ExactRegionsTest, ClicksInThePageViewHitOnlyThatPagesRegions) {
  // A box on the first page covering the same cell pixels, relative to its
  // cell, as the view's click below.
  Mark(0, "title", Corners(10, 10, 590, 250));
  ASSERT_TRUE(marker_.EnterPageView(1, cv::Size(1240, 1754)));
  marker_.OnMouse(kLeftButtonDown, 600, 800);
  EXPECT_EQ(marker_.state(), kIdle) << "the first page's region is not on this page";
}

TEST_F(ExactRegionsTest, SnapToInkIsOneStepAndStaysExactThroughUndoAndRedo) {
  // A coarse box on the tiled canvas around the print of the second page.
  Mark(1, "paragraph", Corners(200, 266 + 100, 400, 266 + 150));
  marker_.OnMouse(kLeftButtonDown, 300, 266 + 125);
  ASSERT_EQ(marker_.state(), kSelected);
  const std::vector<cv::Point> coarse = SavedPoints(1, 0);
  ASSERT_TRUE(marker_.SnapSelection());
  const std::vector<cv::Point> snapped = Corners(997, 1497, 1402, 1702);
  EXPECT_EQ(SavedPoints(1, 0), snapped);
  EXPECT_EQ(document_.page(1).regions[0].regionType, "paragraph");
  EXPECT_EQ(marker_.state(), kSelected) << "the snapped region stays selected";
  EXPECT_EQ(marker_.selection(), (RegionRef{1, 0}));
  EXPECT_TRUE(marker_.SnapSelection()) << "snapping again finds the same ink";
  EXPECT_EQ(document_.UndoableSteps(), 2u) << "the box, and one snap: the second changed nothing";

  ASSERT_TRUE(marker_.Undo());
  EXPECT_EQ(SavedPoints(1, 0), coarse);
  ASSERT_TRUE(marker_.Redo());
  EXPECT_EQ(SavedPoints(1, 0), snapped);
  EXPECT_TRUE(document_.changed(1));

  // A box over paper only stays as it is, and is no step.
  Mark(1, "caption", Corners(20, 266 + 20, 100, 266 + 60));
  marker_.OnMouse(kLeftButtonDown, 60, 266 + 40);
  ASSERT_EQ(marker_.selection(), (RegionRef{1, 1}));
  const std::vector<cv::Point> caption = SavedPoints(1, 1);
  const std::size_t steps = document_.UndoableSteps();
  EXPECT_FALSE(marker_.SnapSelection());
  EXPECT_EQ(document_.UndoableSteps(), steps);
  EXPECT_EQ(SavedPoints(1, 1), caption);
  EXPECT_EQ(CanvasAnnotationOf(document_).regions.at(1).regionPoints, Corners(20, 286, 100, 326));
  // Nothing selected: nothing to snap.
  ASSERT_TRUE(marker_.EndMark());
  EXPECT_FALSE(marker_.SnapSelection());
}

TEST_F(ExactRegionsTest, AnExactChangeTheCanvasCannotShowIsStillUnsaved) {
  document_.AddRegion(1, Region{"table", "", Corners(1001, 1502, 1101, 1622)});
  document_.MarkSaved(1, AnnotationFile{});  // as after a save
  ASSERT_FALSE(document_.anyChanged());
  const std::size_t steps = document_.UndoableSteps();
  // One image pixel further: the same canvas pixels (1102 / 4.13 is 266.6).
  document_.ChangeRegion(1, 0, Region{"table", "", Corners(1001, 1502, 1102, 1622)});
  EXPECT_EQ(CanvasAnnotationOf(document_).regions.at(0).regionPoints, Corners(242, 379, 266, 388));
  EXPECT_TRUE(document_.changed(1));
  EXPECT_EQ(document_.UndoableSteps(), steps + 1);
  document_.ChangeRegion(1, 0, Region{"table", "", Corners(1001, 1502, 1102, 1622)});
  EXPECT_EQ(document_.UndoableSteps(), steps + 1) << "the same exact box again is no change";
}

TEST_F(ExactRegionsTest, ThePageViewEndsWhenTheImagesChange) {
  ASSERT_TRUE(marker_.EnterPageView(2, cv::Size(800, 800)));
  testing::AddPlainPage(document_, "d.jpg", cv::Size(100, 100));
  EXPECT_EQ(marker_.pageView(), nullptr);
  EXPECT_FALSE(marker_.EnterPageView(4, cv::Size(800, 800))) << "no such page";
  EXPECT_FALSE(marker_.LeavePageView());
}

TEST_F(ExactRegionsTest, PageTurnsShowTheOtherPagesFittedAsTheFirstWas) {
  using Turn = RegionMarker::PageTurn;
  EXPECT_FALSE(marker_.TurnPage(Turn::kNext)) << "no page turns on the tiled canvas";
  testing::AddPlainPage(document_, "d.jpg", cv::Size(1000, 500));  // another shape
  ASSERT_TRUE(marker_.EnterPageView(1, cv::Size(1240, 1754)));
  marker_.Zoom(2);
  // From page 1: each turn and the page it shows, or none (-1: no change).
  const struct {
    Turn turn;
    int page;
  } kTurns[] = {{Turn::kNext, 2},  {Turn::kNext, 3},      {Turn::kNext, -1},
                {Turn::kFirst, 0}, {Turn::kPrevious, -1}, {Turn::kFirst, -1},
                {Turn::kLast, 3},  {Turn::kLast, -1},     {Turn::kPrevious, 2}};
  int shown = 1;
  for (const auto& row : kTurns) {
    const int shows = window_.shows;
    EXPECT_EQ(marker_.TurnPage(row.turn), row.page >= 0) << "to page " << row.page;
    if (row.page >= 0) shown = row.page;
    const PageView* view = marker_.pageView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->page(), shown);
    EXPECT_EQ(window_.shows, shows + (row.page >= 0 ? 1 : 0)) << "drawn once a turn";
    // Every page turned to is fitted into the same screen area, whole.
    const PageView fitted(shown, document_.page(shown).image.size(), cv::Size(1240, 1754));
    EXPECT_EQ(view->zoomStep(), row.page >= 0 ? 0 : view->zoomStep());
    if (row.page >= 0) {
      EXPECT_EQ(view->viewSize(), fitted.viewSize());
      EXPECT_EQ(window_.image.size(), fitted.viewSize());
    }
  }
}

TEST_F(ExactRegionsTest, APageTurnEndsAPendingCorner) {
  ASSERT_TRUE(marker_.EnterPageView(0, cv::Size(1240, 1754)));
  marker_.OnMouse(kRightButtonDown, 100, 100);
  ASSERT_EQ(marker_.state(), kNewRegionPending);
  ASSERT_TRUE(marker_.TurnPage(RegionMarker::PageTurn::kNext));
  EXPECT_EQ(marker_.state(), kIdle) << "a corner of one page means nothing on the next";
}

TEST_F(ExactRegionsTest, AJobTitleCountsThePagesOrNamesThePageShown) {
  Mark(1, "table", Corners(0, 300, 200, 400));
  marker_.SetTitleOptions(TitleOptions{true, ""});
  EXPECT_EQ(window_.title.find("image: 3 pages - 1 region, not saved - right click"), 0u)
      << window_.title;
  ASSERT_TRUE(marker_.EnterPageView(0, cv::Size(1240, 1754)));
  EXPECT_EQ(window_.title.find("image: a.jpg - 1 of 3 - 0 regions - right click"), 0u)
      << window_.title;
  ASSERT_TRUE(marker_.TurnPage(RegionMarker::PageTurn::kNext));
  marker_.SetTitleOptions(TitleOptions{true, "autosave failed: disk full"});
  EXPECT_EQ(window_.title.find(
                "image: b.jpg - 2 of 3 - 1 region, not saved - autosave failed: disk full - "),
            0u)
      << window_.title;
}

}  // namespace
}  // namespace veld
