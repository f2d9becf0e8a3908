// Editing a box where it stands, through the marker: drags of a selected
// box's handles and inside, the live box, Escape's order, and the keys that
// nudge, walk, copy, paste, duplicate and retype. Each edit is one step that
// undo takes back, and lands in the page's own pixels.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <utility>
#include <vector>

#include "marking/region_marker.h"
#include "support/fakes.h"
#include "support/regions.h"
#include "support/temp_dir.h"
#include "views/draw_regions.h"

namespace veld {
namespace {

using testing::Corners;
using Points = std::vector<cv::Point>;

constexpr int kMove = 0, kLeftUp = 4;
const cv::Point kLeft(-1, 0), kRight(1, 0), kUp(0, -1), kDown(0, 1);

// Two pages, "a.jpg" (1200 x 800) and "b.jpg" (600 x 400), on a canvas of
// two 600 x 400 cells, one above the other: a canvas pixel is 2 image pixels
// of the first page and 1 of the second. The first page holds a box and a
// polygon, the second a box.
class BoxEditingTest : public ::testing::Test {
 protected:
  BoxEditingTest() : marker_(document_, chooser_, retype_, window_) {
    document_.AddPage(PageImage{"a.jpg", "a.jpg", testing::MakePage(1200, 800, cv::Scalar(220))});
    document_.AddPage(PageImage{"b.jpg", "b.jpg", testing::MakePage(600, 400, cv::Scalar(200))});
    document_.AddRegion(0, Region("paragraph", "", Corners(100, 200, 300, 260)));
    document_.AddRegion(0, Region("graphic", "", kPolygon));
    document_.AddRegion(1, Region("table", "", Corners(400, 300, 590, 390)));
    marker_.ShowRegions();
  }

  // The first page alone, one view pixel per image pixel.
  void PageViewOfFirst() { ASSERT_TRUE(marker_.EnterPageView(0, cv::Size(1200, 800))); }

  void Click(cv::Point at) {
    marker_.OnMouse(kLeftButtonDown, at.x, at.y);
    marker_.OnMouse(kLeftUp, at.x, at.y);
  }
  // A left drag from `from` to `to` in a few movements.
  void Drag(cv::Point from, cv::Point to) {
    marker_.OnMouse(kLeftButtonDown, from.x, from.y);
    for (int i = 1; i <= 4; ++i) {
      const cv::Point at = from + (to - from) * i / 4;
      marker_.OnMouse(kMove, at.x, at.y);
    }
    marker_.OnMouse(kLeftUp, to.x, to.y);
  }

  const Points& PointsOf(int page, int position) const {
    return document_.page(page).regions.at(position).regionPoints;
  }

  inline static const Points kPolygon{{600, 400}, {800, 300}, {1000, 500}, {700, 600}};

  Document document_;
  testing::ScriptedChooser chooser_;
  testing::AnsweringRetypeQuestion retype_;
  testing::RecordingWindow window_;
  RegionMarker marker_;
};

// Drags in the page view (window pixel = image pixel) and on the tiled
// canvas (a canvas pixel is two of the first page's pixels).
TEST_F(BoxEditingTest, ADragFromAHandleResizesAndFromInsideMoves) {
  const struct {
    const char* what;
    bool pageView;
    cv::Point select;  // clicked first, when not the drag's own press
    cv::Point from, to;
    int position;  // of the region on the first page
    Points expected;
    const char* news;
  } rows[] = {
      {"a corner moves two sides", true, {150, 230}, {300, 260}, {330, 240}, 0,
       Corners(100, 200, 330, 240), "resized"},
      {"the top edge's middle moves one side", true, {150, 230}, {203, 198}, {203, 150}, 0,
       Corners(100, 152, 300, 260), "resized"},
      {"the inside moves the box", true, {150, 230}, {150, 230}, {160, 245}, 0,
       Corners(110, 215, 310, 275), "moved"},
      {"pressed on an unselected box, it is selected and moved", true, {-1, -1}, {150, 230},
       {170, 230}, 0, Corners(120, 200, 320, 260), "moved"},
      {"a side dragged past the other stops short of it", true, {150, 230}, {100, 230},
       {500, 230}, 0, Corners(298, 200, 300, 260), "resized"},
      {"a polygon moves all its points", true, {700, 450}, {700, 450}, {650, 500}, 1,
       {{550, 450}, {750, 350}, {950, 550}, {650, 650}}, "moved"},
      {"a polygon scales in its box", true, {700, 450}, {1000, 600}, {800, 500}, 1,
       {{600, 367}, {700, 300}, {800, 433}, {650, 500}}, "resized"},
      {"on the canvas, in image pixels", false, {75, 115}, {150, 130}, {160, 140}, 0,
       Corners(100, 200, 320, 280), "resized"},
      {"on the canvas, a move", false, {75, 115}, {75, 115}, {70, 125}, 0,
       Corners(90, 220, 290, 280), "moved"},
  };
  for (const auto& row : rows) {
    if (marker_.pageView() != nullptr) marker_.LeavePageView();
    if (row.pageView) PageViewOfFirst();
    if (row.select.x >= 0) Click(row.select);
    const Points before = PointsOf(0, row.position);
    const std::size_t steps = document_.UndoableSteps();
    Drag(row.from, row.to);
    EXPECT_EQ(PointsOf(0, row.position), row.expected) << row.what;
    EXPECT_EQ(document_.UndoableSteps(), steps + 1) << row.what << ": one step, on release";
    EXPECT_EQ(marker_.state(), kSelected) << row.what;
    EXPECT_EQ(marker_.selection(), (RegionRef{0, row.position})) << row.what;
    EXPECT_NE(window_.title.find(row.news), std::string::npos) << row.what << ": " << window_.title;
    ASSERT_TRUE(marker_.Undo());
    EXPECT_EQ(PointsOf(0, row.position), before) << row.what;
  }
}

TEST_F(BoxEditingTest, APressWithoutMovementIsAClickAsBefore) {
  PageViewOfFirst();
  Click({150, 230});
  EXPECT_EQ(marker_.state(), kSelected);
  // A press that trembles less than the start of a drag is a click: the
  // first corner of a re-mark.
  marker_.OnMouse(kLeftButtonDown, 150, 230);
  marker_.OnMouse(kMove, 152, 231);
  marker_.OnMouse(kLeftUp, 152, 231);
  EXPECT_EQ(marker_.state(), kRemarkPending);
  EXPECT_EQ(marker_.firstCorner(), cv::Point(150, 230));
  EXPECT_EQ(document_.UndoableSteps(), 3u) << "no edit";
  // The button up of the click that finished nothing changes nothing.
  chooser_.script = {3};
  Click({250, 300});
  EXPECT_EQ(marker_.state(), kIdle);
  EXPECT_EQ(PointsOf(0, 0), Corners(150, 230, 250, 300)) << "re-marked";
}

TEST_F(BoxEditingTest, TheLiveBoxFollowsThePointerUntilEscape) {
  PageViewOfFirst();
  marker_.OnMouse(kRightButtonDown, 500, 100);
  const int shows = window_.shows;
  marker_.OnMouse(kMove, 700, 180);
  EXPECT_EQ(window_.shows, shows + 1);
  // Drawn in the colour the box will have, along its top edge.
  const cv::Vec3b red(0, 0, 255);
  EXPECT_EQ(window_.image.at<cv::Vec3b>(100, 600), red);
  EXPECT_EQ(window_.image.at<cv::Vec3b>(140, 700), red);
  EXPECT_NE(window_.image.at<cv::Vec3b>(100, 750), red) << "not beyond the pointer";
  marker_.OnMouse(kMove, 800, 300);
  EXPECT_EQ(window_.image.at<cv::Vec3b>(100, 750), red);
  ASSERT_TRUE(marker_.CancelInnermost());
  EXPECT_EQ(marker_.state(), kIdle);
  EXPECT_NE(window_.image.at<cv::Vec3b>(100, 750), red) << "gone with Escape";
  const int after = window_.shows;
  marker_.OnMouse(kMove, 820, 320);
  EXPECT_EQ(window_.shows, after) << "nothing follows the pointer any more";
}

TEST_F(BoxEditingTest, EscapeCancelsTheInnermostFirst) {
  PageViewOfFirst();
  Click({150, 230});
  // A drag: the box goes back, the region stays selected.
  marker_.OnMouse(kLeftButtonDown, 150, 230);
  marker_.OnMouse(kMove, 190, 260);
  ASSERT_TRUE(marker_.CancelInnermost());
  marker_.OnMouse(kMove, 200, 270);
  marker_.OnMouse(kLeftUp, 200, 270);
  EXPECT_EQ(PointsOf(0, 0), Corners(100, 200, 300, 260));
  EXPECT_EQ(marker_.state(), kSelected);
  EXPECT_EQ(document_.UndoableSteps(), 3u);
  // A re-mark's corner: back to the selection.
  Click({500, 500});
  ASSERT_EQ(marker_.state(), kRemarkPending);
  marker_.OnMouse(kMove, 600, 560);
  EXPECT_EQ(window_.image.at<cv::Vec3b>(500, 550), cv::Vec3b(0, 0, 255)) << "a re-mark's live box";
  ASSERT_TRUE(marker_.CancelInnermost());
  EXPECT_EQ(marker_.state(), kSelected);
  EXPECT_EQ(marker_.selection(), (RegionRef{0, 0}));
  // The selection; then nothing is left, and the page view is still shown.
  ASSERT_TRUE(marker_.CancelInnermost());
  EXPECT_EQ(marker_.state(), kIdle);
  EXPECT_FALSE(marker_.CancelInnermost());
  EXPECT_NE(marker_.pageView(), nullptr);
}

TEST_F(BoxEditingTest, ArrowKeysNudgeByPixelsOfTheView) {
  const struct {
    const char* what;
    bool pageView;
    cv::Point direction;
    BoxKey key;
    int viewPixels;
    Points expected;
    const char* news;
  } rows[] = {
      {"a move", true, kRight, BoxKey::kMove, 1, Corners(101, 200, 301, 260), "moved 1 px"},
      {"ten", true, kUp, BoxKey::kMove, 10, Corners(100, 190, 300, 250), "moved 10 px"},
      {"grown on the left", true, kLeft, BoxKey::kGrow, 1, Corners(99, 200, 300, 260),
       "grown 1 px"},
      {"shrunk at the bottom", true, kDown, BoxKey::kShrink, 1, Corners(100, 200, 300, 259),
       "shrunk 1 px"},
      {"on the canvas a view pixel is two", false, kDown, BoxKey::kMove, 1,
       Corners(100, 202, 300, 262), "moved 1 px"},
      {"on the canvas, grown", false, kRight, BoxKey::kGrow, 10, Corners(100, 200, 320, 260),
       "grown 10 px"},
  };
  for (const auto& row : rows) {
    if (marker_.pageView() != nullptr) marker_.LeavePageView();
    if (row.pageView) PageViewOfFirst();
    EXPECT_FALSE(marker_.NudgeSelection(row.direction, row.key, row.viewPixels))
        << row.what << ": nothing selected, nothing nudged";
    Click(row.pageView ? cv::Point(150, 230) : cv::Point(75, 115));
    const std::size_t steps = document_.UndoableSteps();
    ASSERT_TRUE(marker_.NudgeSelection(row.direction, row.key, row.viewPixels)) << row.what;
    EXPECT_EQ(PointsOf(0, 0), row.expected) << row.what;
    EXPECT_EQ(document_.UndoableSteps(), steps + 1) << row.what;
    EXPECT_EQ(marker_.selection(), (RegionRef{0, 0})) << row.what << ": still selected";
    EXPECT_NE(window_.title.find(row.news), std::string::npos) << row.what << ": " << window_.title;
    ASSERT_TRUE(marker_.Undo());
  }
  // Against the page's edge a move changes nothing and is no step.
  PageViewOfFirst();
  document_.ChangeRegion(0, 0, Region("paragraph", "", Corners(0, 10, 50, 60)));
  Click({25, 35});
  EXPECT_FALSE(marker_.NudgeSelection(kLeft, BoxKey::kMove, 1));
  EXPECT_EQ(PointsOf(0, 0), Corners(0, 10, 50, 60));
}

TEST_F(BoxEditingTest, TabWalksTheRegionsInReadingOrder) {
  // On the tiled canvas, across the pages, round at the end.
  std::vector<RegionRef> walked;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(marker_.SelectNext(+1));
    walked.push_back(marker_.selection());
  }
  EXPECT_EQ(walked, (std::vector<RegionRef>{{0, 0}, {0, 1}, {1, 0}, {0, 0}}));
  ASSERT_TRUE(marker_.SelectNext(-1));
  EXPECT_EQ(marker_.selection(), (RegionRef{1, 0}));
  // In the page view, that page's only; the view scrolls to the region.
  PageViewOfFirst();
  ASSERT_TRUE(marker_.ZoomAt(4, cv::Point(0, 0)));
  const PageView* view = marker_.pageView();
  ASSERT_GT(view->scale(), 2.0);
  ASSERT_TRUE(marker_.SelectNext(-1));
  EXPECT_EQ(marker_.selection(), (RegionRef{0, 1}));
  const cv::Point centre = view->ViewToImage(
      cv::Point(view->viewSize().width / 2, view->viewSize().height / 2));
  EXPECT_NEAR(centre.x, 800, 2);
  EXPECT_NEAR(centre.y, 450, 2);
  ASSERT_TRUE(marker_.SelectNext(+1));
  EXPECT_EQ(marker_.selection(), (RegionRef{0, 0}));
  EXPECT_EQ(document_.UndoableSteps(), 3u) << "selecting is no edit";
  // Once the page has a reading order, Tab follows it: of three regions, the
  // second put last (Ctrl+End) comes after the third.
  document_.AddRegion(0, Region("title", "", Corners(50, 50, 90, 90)));
  ASSERT_TRUE(marker_.SelectNext(+1));
  ASSERT_EQ(marker_.selection(), (RegionRef{0, 1}));
  ASSERT_TRUE(marker_.PutSelectionInOrder(false));
  ASSERT_TRUE(marker_.SelectNext(+1));
  EXPECT_EQ(marker_.selection(), (RegionRef{0, 0})) << "from the last, round to the first";
  ASSERT_TRUE(marker_.SelectNext(+1));
  EXPECT_EQ(marker_.selection(), (RegionRef{0, 2})) << "the third before the second";
}

TEST_F(BoxEditingTest, CopyAndPasteOntoAnotherPageAsOneStep) {
  PageViewOfFirst();
  // Nothing selected: every region of the page in view.
  EXPECT_EQ(marker_.CopyRegions(), 2);
  EXPECT_NE(window_.title.find("2 regions copied"), std::string::npos) << window_.title;
  ASSERT_TRUE(marker_.TurnPage(RegionMarker::PageTurn::kNext));
  const std::size_t steps = document_.UndoableSteps();
  EXPECT_EQ(marker_.PasteRegions(), 2);
  EXPECT_EQ(document_.UndoableSteps(), steps + 1);
  EXPECT_NE(window_.title.find("2 regions pasted"), std::string::npos) << window_.title;
  ASSERT_EQ(document_.page(1).regions.size(), 3u);
  EXPECT_EQ(document_.page(1).regions[1].regionType, "paragraph");
  EXPECT_EQ(PointsOf(1, 1), Corners(100, 200, 300, 260)) << "at the same image position";
  EXPECT_EQ(PointsOf(1, 2), (Points{{599, 399}, {599, 300}, {599, 399}, {599, 399}}))
      << "clipped to the smaller page";
  EXPECT_EQ(document_.page(1).regions[2].regionID, "2");
  ASSERT_TRUE(marker_.Undo());
  EXPECT_EQ(document_.page(1).regions.size(), 1u) << "one step takes both back";

  // The selected region alone; pasted, it is the selection.
  ASSERT_TRUE(marker_.TurnPage(RegionMarker::PageTurn::kPrevious));
  Click({150, 230});
  EXPECT_EQ(marker_.CopyRegions(), 1);
  ASSERT_TRUE(marker_.TurnPage(RegionMarker::PageTurn::kNext));
  EXPECT_EQ(marker_.PasteRegions(), 1);
  EXPECT_EQ(marker_.selection(), (RegionRef{1, 1}));
  EXPECT_TRUE(marker_.NudgeSelection(kRight, BoxKey::kMove, 1)) << "and can be nudged at once";
  EXPECT_EQ(PointsOf(1, 1), Corners(101, 200, 301, 260));
}

// Regions pasted or duplicated together stay selected together, and each
// key and drag then edits all of them as one step, until a click selects
// otherwise.
TEST_F(BoxEditingTest, RegionsPastedTogetherAreEditedTogether) {
  PageViewOfFirst();
  ASSERT_EQ(marker_.CopyRegions(), 2);
  ASSERT_EQ(marker_.PasteRegions(), 2);
  const std::vector<RegionRef> both{{0, 2}, {0, 3}};
  EXPECT_EQ(marker_.SelectedRegions(), both);
  EXPECT_EQ(marker_.selection(), (RegionRef{0, 2}));
  const cv::Vec3b green(0, 255, 0);
  EXPECT_EQ(window_.image.at<cv::Vec3b>(200, 200), green) << "the box's marker";
  EXPECT_EQ(window_.image.at<cv::Vec3b>(300, 800), green) << "the polygon's box's marker";
  EXPECT_NE(window_.title.find("move them all"), std::string::npos) << window_.title;
  std::size_t steps = document_.UndoableSteps();

  ASSERT_TRUE(marker_.NudgeSelection(kRight, BoxKey::kMove, 1));
  EXPECT_EQ(PointsOf(0, 2), Corners(101, 200, 301, 260));
  EXPECT_EQ(PointsOf(0, 3), (Points{{601, 400}, {801, 300}, {1001, 500}, {701, 600}}));
  EXPECT_EQ(document_.UndoableSteps(), ++steps) << "one step for both";
  ASSERT_TRUE(marker_.NudgeSelection(kDown, BoxKey::kGrow, 1));
  EXPECT_EQ(PointsOf(0, 2), Corners(101, 200, 301, 261)) << "each grows on its side";
  EXPECT_EQ(document_.UndoableSteps(), ++steps);
  // The whole group stops at the page's edge: the polygon reaches x 1001.
  ASSERT_TRUE(marker_.NudgeSelection(kRight, BoxKey::kMove, 500));
  EXPECT_EQ(PointsOf(0, 2), Corners(299, 200, 499, 261)) << "moved as far as the polygon may go";
  EXPECT_EQ(document_.UndoableSteps(), ++steps);

  // A drag from inside one of them moves both; a click on one selects it alone.
  Drag({350, 230}, {360, 250});
  EXPECT_EQ(PointsOf(0, 2), Corners(299, 220, 499, 281)) << "the polygon is at the right edge";
  EXPECT_EQ(PointsOf(0, 3)[0], cv::Point(799, 420));
  EXPECT_EQ(document_.UndoableSteps(), ++steps) << "one step for the drag";
  EXPECT_NE(window_.title.find("2 regions moved"), std::string::npos) << window_.title;
  EXPECT_EQ(marker_.SelectedRegions(), both) << "still selected together";

  ASSERT_TRUE(marker_.RetypeSelection(13));
  EXPECT_EQ(document_.page(0).regions[2].regionType, "table");
  EXPECT_EQ(document_.page(0).regions[3].regionType, "table");
  EXPECT_EQ(document_.UndoableSteps(), ++steps);

  ASSERT_TRUE(marker_.DuplicateSelection());
  EXPECT_EQ(marker_.SelectedRegions(), (std::vector<RegionRef>{{0, 4}, {0, 5}}));
  EXPECT_EQ(PointsOf(0, 4), Corners(309, 230, 509, 291));
  EXPECT_EQ(document_.UndoableSteps(), ++steps);
  ASSERT_TRUE(marker_.DeleteSelection());
  EXPECT_EQ(document_.page(0).regions.size(), 4u) << "both copies deleted";
  EXPECT_EQ(document_.UndoableSteps(), ++steps);
  EXPECT_TRUE(marker_.SelectedRegions().empty());
  ASSERT_TRUE(marker_.Undo());
  EXPECT_EQ(document_.page(0).regions.size(), 6u) << "one undo brings both back";

  // Pasted again: Escape ends the group, a click on one of them selects it
  // alone, a click beside them selects nothing.
  ASSERT_EQ(marker_.PasteRegions(), 2);
  ASSERT_TRUE(marker_.CancelInnermost());
  EXPECT_TRUE(marker_.SelectedRegions().empty());
  ASSERT_TRUE(marker_.Undo());
  ASSERT_EQ(marker_.PasteRegions(), 2);
  Click({150, 230});
  EXPECT_EQ(marker_.SelectedRegions(), (std::vector<RegionRef>{{0, 6}}))
      << "the pasted region under the click, alone";
  ASSERT_TRUE(marker_.Undo());
  ASSERT_EQ(marker_.PasteRegions(), 2);
  Click({1100, 50});
  EXPECT_TRUE(marker_.SelectedRegions().empty());
  EXPECT_EQ(marker_.state(), kIdle);
}

// With snapping on, a box snaps to its ink as it is marked, resized or
// moved, in the same step; a nudge is not snapped.
TEST_F(BoxEditingTest, SnappingOnSnapsMarkedResizedAndMovedBoxes) {
  cv::Mat pixels = document_.page(0).image.pixels;  // shares the page's buffer
  pixels.setTo(cv::Scalar(230, 230, 230));             // paper
  cv::rectangle(pixels, cv::Rect(420, 310, 40, 30), cv::Scalar(20, 20, 20), cv::FILLED);
  marker_.SetSnapEdits(true);
  PageViewOfFirst();
  const auto tight = [](const Points& points) {
    cv::Rect box;
    BoundingBox(points, &box);
    // The ink's box with the few pixels of margin a snap keeps.
    return box.x >= 410 && box.x <= 420 && box.y >= 300 && box.y <= 310 &&
           box.br().x >= 460 && box.br().x <= 470 && box.br().y >= 340 && box.br().y <= 350;
  };
  std::size_t steps = document_.UndoableSteps();
  chooser_.script = {3};
  marker_.OnMouse(kRightButtonDown, 380, 280);
  marker_.OnMouse(kRightButtonDown, 520, 380);
  ASSERT_EQ(document_.page(0).regions.size(), 3u);
  EXPECT_TRUE(tight(PointsOf(0, 2))) << "marked";
  EXPECT_EQ(document_.UndoableSteps(), ++steps);
  ASSERT_TRUE(marker_.Undo());
  --steps;

  // The paragraph moved over the ink, then resized around it.
  Click({150, 230});
  Drag({150, 230}, {450, 330});
  EXPECT_TRUE(tight(PointsOf(0, 0))) << "moved";
  EXPECT_EQ(document_.UndoableSteps(), ++steps);
  ASSERT_TRUE(marker_.NudgeSelection(kRight, BoxKey::kMove, 1));
  cv::Rect nudged;
  BoundingBox(PointsOf(0, 0), &nudged);
  EXPECT_FALSE(tight(PointsOf(0, 0)) && nudged.x == 420) << "a nudge is not snapped";
  ASSERT_TRUE(marker_.Undo());
  ASSERT_TRUE(marker_.Undo());
  Click({150, 230});
  Drag({301, 261}, {520, 380});
  EXPECT_TRUE(tight(PointsOf(0, 0))) << "resized from its corner over the ink";

  // Off, the box stays where it was put.
  marker_.SetSnapEdits(false);
  ASSERT_TRUE(marker_.Undo());
  Click({150, 230});
  Drag({150, 230}, {450, 330});
  EXPECT_EQ(PointsOf(0, 0), Corners(400, 300, 600, 360));
}

TEST_F(BoxEditingTest, DuplicateAndRetypeKeepTheSelection) {
  PageViewOfFirst();
  EXPECT_FALSE(marker_.DuplicateSelection());
  EXPECT_FALSE(marker_.RetypeSelection(13));
  Click({150, 230});
  ASSERT_TRUE(marker_.DuplicateSelection());
  ASSERT_EQ(document_.page(0).regions.size(), 3u);
  EXPECT_EQ(PointsOf(0, 2), Corners(110, 210, 310, 270));
  EXPECT_EQ(marker_.selection(), (RegionRef{0, 2}));
  ASSERT_TRUE(marker_.RetypeSelection(13));
  EXPECT_EQ(document_.page(0).regions[2].regionType, "table");
  EXPECT_EQ(marker_.selection(), (RegionRef{0, 2}));
  EXPECT_EQ(marker_.lastRegionType(), 13);
  EXPECT_EQ(chooser_.calls, 0) << "no dialog";
  // The question may keep the type: nothing changes, the selection stays.
  retype_.answer = false;
  EXPECT_FALSE(marker_.RetypeSelection(3));
  EXPECT_EQ(document_.page(0).regions[2].regionType, "table");
  EXPECT_EQ(marker_.selection(), (RegionRef{0, 2}));
  EXPECT_EQ(document_.UndoableSteps(), 5u);
}

TEST_F(BoxEditingTest, ThePointerTellsWhatADragWouldTake) {
  PageViewOfFirst();
  marker_.OnMouse(kMove, 150, 230);
  EXPECT_EQ(marker_.PartUnderPointer(), BoxPart::kNone) << "nothing selected";
  Click({150, 230});
  EXPECT_EQ(marker_.PartUnderPointer(), BoxPart::kInside);
  marker_.OnMouse(kMove, 301, 259);
  EXPECT_EQ(marker_.PartUnderPointer(), BoxPart::kBottomRight);
  marker_.OnMouse(kLeftButtonDown, 301, 259);
  marker_.OnMouse(kMove, 600, 600);
  EXPECT_EQ(marker_.PartUnderPointer(), BoxPart::kBottomRight) << "held while dragged";
  marker_.OnMouse(kLeftUp, 600, 600);
  EXPECT_EQ(PointsOf(0, 0), Corners(100, 200, 599, 601));
}

}  // namespace
}  // namespace veld
