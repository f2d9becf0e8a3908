#include "marking/region_marker.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "views/draw_regions.h"
#include "support/fakes.h"
#include "support/regions.h"
#include "support/temp_dir.h"
#include "views/split_regions.h"
#include "views/tiling.h"

namespace veld {
namespace {

using testing::Corners;
using testing::RecordingWindow;
using testing::ScriptedChooser;
using Points = std::vector<cv::Point>;

constexpr int kMove = 0, kLeftUp = 4, kLeftDouble = 7;

// Two images, one column of two 600 x 400 cells, and three regions: two on
// the first image and one on the second.
class RegionMarkerTest : public ::testing::Test {
 protected:
  RegionMarkerTest() : regions_(ws_), marker_(ws_, regions_, chooser_, window_) {
    ws_.imageGrid =
        AppendImage({}, {}, testing::MakePage(1200, 900, cv::Scalar(0, 0, 200)), "a.jpg");
    ws_.imageGrid = AppendImage(ws_.imageGrid.images, ws_.imageGrid.imageNames,
                                testing::MakePage(800, 1000, cv::Scalar(200, 0, 0)), "b.jpg");
    PlaceThreeRegions();
  }

  void PlaceThreeRegions() {
    ws_.canvasAnnotation.regions = {Region{"paragraph", "0", Corners(10, 10, 100, 100)},
                                    Region{"title", "1", Corners(200, 50, 400, 150)},
                                    Region{"table", "2", Corners(50, 500, 300, 700)}};
  }

  void Select(int position) {
    ws_.clickState = kSelected;
    ws_.selectedRegion = ws_.canvasAnnotation.regions[position];
  }

  std::vector<std::string> Types() const {
    std::vector<std::string> types;
    for (const Region& r : ws_.canvasAnnotation.regions) types.push_back(r.regionType);
    return types;
  }

  void ExpectIdsArePositions() const {
    const auto& regions = ws_.canvasAnnotation.regions;
    for (size_t i = 0; i < regions.size(); ++i) EXPECT_EQ(regions[i].regionID, std::to_string(i));
  }

  bool AnnotationsAreTheSplit() const {
    const auto split = SplitRegionsByImage(ws_.canvasAnnotation, ws_.imageGrid);
    if (split.size() != ws_.annotations.size()) return false;
    for (size_t i = 0; i < split.size(); ++i) {
      if (split[i].regions.size() != ws_.annotations[i].regions.size()) return false;
      for (size_t j = 0; j < split[i].regions.size(); ++j) {
        if (split[i].regions[j].regionPoints != ws_.annotations[i].regions[j].regionPoints ||
            split[i].regions[j].regionType != ws_.annotations[i].regions[j].regionType)
          return false;
      }
    }
    return true;
  }

  Workspace ws_;
  ScriptedChooser chooser_;
  RecordingWindow window_;
  CanvasRegions regions_;
  RegionMarker marker_;
};

// Every row of the transition table, and the pairs it leaves out.
TEST_F(RegionMarkerTest, TransitionTable) {
  const std::vector<std::string> unchanged = {"paragraph", "title", "table"};
  const struct {
    const char* what;
    int state;  // start state; 1 and 2 select region 1, 2 and 3 set a corner
    int event;
    cv::Point at;
    bool opensTypeDialog;
    std::deque<int> choices;
    int next;
    std::vector<std::string> types;
    bool redraws;
    bool rebuilds;
  } rows[] = {
      // clang-format off
      {"idle, left on no region",                                           kIdle,             kLeftButtonDown,   {500, 300}, false, {},                         kIdle,             unchanged,                                  false, false},
      {"idle, left on a border",                                            kIdle,             kLeftButtonDown,   {200, 100}, false, {},                         kIdle,             unchanged,                                  false, false},
      {"idle, left inside",                                                 kIdle,             kLeftButtonDown,   {201, 51},  false, {},                         kSelected,         unchanged,                                  true,  false},
      {"selected, left",                                                    kSelected,         kLeftButtonDown,   {500, 300}, false, {},                         kRemarkPending,    unchanged,                                  true,  false},
      {"re-mark pending, left",                                             kRemarkPending,    kLeftButtonDown,   {550, 380}, true,  {13},                       kIdle,             {"paragraph", "table", "table"},            true,  true},
      {"idle, right",                                                       kIdle,             kRightButtonDown,  {500, 300}, false, {},                         kNewRegionPending, unchanged,                                  true,  false},
      {"new region pending, right",                                         kNewRegionPending, kRightButtonDown,  {550, 380}, true,  {14},                       kIdle,             {"paragraph", "title", "table", "chart"},   true,  true},
      {"new region pending, right, cancelled",                              kNewRegionPending, kRightButtonDown,  {550, 380}, true,  {},                         kIdle,             unchanged,                                  true,  false},
      {"new region pending, right, a type outside the table",               kNewRegionPending, kRightButtonDown,  {550, 380}, true,  {99},                       kIdle,             {"paragraph", "title", "table", "unknown"}, true,  true},
      {"new region pending, right on the first corner's row",               kNewRegionPending, kRightButtonDown,  {550, 300}, false, {},                         kNewRegionPending, unchanged,                                  false, false},
      {"new region pending, right one pixel off the first corner's column", kNewRegionPending, kRightButtonDown,  {501, 380}, false, {},                         kNewRegionPending, unchanged,                                  false, false},
      {"re-mark pending, left on the first corner's column",                kRemarkPending,    kLeftButtonDown,   {500, 380}, false, {},                         kRemarkPending,    unchanged,                                  false, false},
      {"re-mark pending, left, cancelled",                                  kRemarkPending,    kLeftButtonDown,   {550, 380}, true,  {ScriptedChooser::kCancel}, kIdle,             unchanged,                                  true,  false},
      {"selected, middle, cancelled",                                       kSelected,         kMiddleButtonDown, {5, 5},     true,  {ScriptedChooser::kCancel}, kIdle,             unchanged,                                  true,  false},
      {"idle, right off the canvas",                                        kIdle,             kRightButtonDown,  {600, 300}, false, {},                         kIdle,             unchanged,                                  false, false},
      {"selected, left off the canvas",                                     kSelected,         kLeftButtonDown,   {300, 800}, false, {},                         kSelected,         unchanged,                                  false, false},
      {"selected, right on another region",                                 kSelected,         kRightButtonDown,  {50, 50},   false, {},                         kIdle,             {"title", "table"},                         true,  true},
      {"selected, right on no region",                                      kSelected,         kRightButtonDown,  {500, 300}, false, {},                         kIdle,             unchanged,                                  true,  false},
      {"selected, middle",                                                  kSelected,         kMiddleButtonDown, {5, 5},     true,  {17},                       kIdle,             {"paragraph", "chem", "table"},             true,  false},
      {"new region pending, left",                                          kNewRegionPending, kLeftButtonDown,   {50, 50},   false, {},                         kNewRegionPending, unchanged,                                  false, false},
      {"re-mark pending, right",                                            kRemarkPending,    kRightButtonDown,  {50, 50},   false, {},                         kRemarkPending,    unchanged,                                  false, false},
      {"idle, middle",                                                      kIdle,             kMiddleButtonDown, {50, 50},   false, {},                         kIdle,             unchanged,                                  false, false},
      {"re-mark pending, middle",                                           kRemarkPending,    kMiddleButtonDown, {50, 50},   false, {},                         kRemarkPending,    unchanged,                                  false, false},
      {"selected, button up",                                               kSelected,         kLeftUp,           {50, 50},   false, {},                         kSelected,         unchanged,                                  false, false},
      {"selected, double click",                                            kSelected,         kLeftDouble,       {50, 50},   false, {},                         kSelected,         unchanged,                                  false, false},
      {"new region pending, move",                                          kNewRegionPending, kMove,             {50, 50},   false, {},                         kNewRegionPending, unchanged,                                  false, false},
      // clang-format on
  };
  for (const auto& row : rows) {
    PlaceThreeRegions();
    if (row.state == kSelected || row.state == kRemarkPending) Select(1);
    ws_.clickState = row.state;
    if (row.state == kRemarkPending || row.state == kNewRegionPending) ws_.firstCorner = {500, 300};
    ws_.annotations = {ImageAnnotation{"before", {}, "", ""}};
    chooser_.script = row.choices;
    chooser_.calls = 0;
    const int showsBefore = window_.shows;

    marker_.OnMouse(row.event, row.at.x, row.at.y);

    EXPECT_EQ(ws_.clickState, row.next) << row.what;
    EXPECT_EQ(Types(), row.types) << row.what;
    EXPECT_EQ(window_.shows - showsBefore, row.redraws ? 1 : 0) << row.what;
    EXPECT_EQ(AnnotationsAreTheSplit(), row.rebuilds) << row.what;
    EXPECT_EQ(chooser_.calls, row.opensTypeDialog ? 1 : 0) << row.what;
    ExpectIdsArePositions();
  }
}

TEST_F(RegionMarkerTest, MarkingANewRegionStoresItsFourCornersClockwise) {
  chooser_.script = {13, 9};
  marker_.OnMouse(kRightButtonDown, 450, 390);
  marker_.OnMouse(kRightButtonDown, 420, 310);  // corners in any order
  // A double click puts the second corner on the first: no box yet, the
  // corner stays pending for a proper one.
  marker_.OnMouse(kRightButtonDown, 30, 420);
  marker_.OnMouse(kRightButtonDown, 30, 420);
  EXPECT_EQ(ws_.clickState, kNewRegionPending);
  EXPECT_EQ(chooser_.calls, 1);
  marker_.OnMouse(kRightButtonDown, 80, 470);
  ASSERT_EQ(ws_.canvasAnnotation.regions.size(), 5u);
  const Region& added = ws_.canvasAnnotation.regions[3];
  EXPECT_EQ(added.regionType, "table");
  EXPECT_EQ(added.regionID, "3");
  EXPECT_EQ(added.regionPoints, Corners(420, 310, 450, 390));
  EXPECT_EQ(ws_.canvasAnnotation.regions[4].regionPoints, Corners(30, 420, 80, 470));
  EXPECT_EQ(ws_.lastRegionType, 9);
  // In the annotations, in image pixels: the first on image 0, the second on image 1.
  ASSERT_EQ(ws_.annotations.size(), 2u);
  EXPECT_EQ(ws_.annotations[0].regions.back().regionPoints,
            (Points{{840, 697}, {900, 697}, {900, 877}, {840, 877}}));
  EXPECT_EQ(ws_.annotations[1].regions.back().regionPoints,
            (Points{{40, 50}, {106, 50}, {106, 175}, {40, 175}}));
}

// A box stays on the page of its first corner, so that the box drawn is the
// box saved; a first corner on no page starts nothing.
TEST(MarkBox, ClipsToThePageOfTheFirstCorner) {
  const struct {
    const char* what;
    int pages;
    cv::Point first, second;
    bool marks;
    Points corners;
  } cases[] = {
      // Two pages: cells of 600 x 400, one above the other.
      {"inside one page", 2, {100, 150}, {300, 250}, true, Corners(100, 150, 300, 250)},
      {"across into the page below", 2, {100, 350}, {300, 450}, true, Corners(100, 350, 300, 399)},
      {"up from the lower page", 2, {100, 450}, {300, 50}, true, Corners(100, 400, 300, 450)},
      {"off the canvas", 1, {500, 700}, {900, 1000}, true, Corners(500, 700, 599, 799)},
      {"to the left of the canvas", 1, {50, 60}, {-40, 90}, true, Corners(0, 60, 50, 90)},
      // Four pages: 2 x 2 cells of 300 x 400.
      {"into the page to the right", 4, {250, 100}, {350, 200}, true, Corners(250, 100, 299, 200)},
      {"diagonal into the next row and column", 4, {250, 350}, {400, 500}, true,
       Corners(250, 350, 299, 399)},
      // Five pages: 2 x 3 cells of 300 x 266; the sixth cell is empty.
      {"first corner in the empty cell", 5, {400, 600}, {500, 700}, false, {}},
      {"into the empty cell", 5, {100, 600}, {400, 700}, true, Corners(100, 600, 299, 700)},
      {"first corner off the canvas", 2, {600, 100}, {300, 200}, false, {}},
      {"first corner above the canvas", 2, {100, -1}, {300, 200}, false, {}},
      // Too thin to be hit, also once clipped.
      {"on the first corner's row", 2, {100, 150}, {300, 150}, false, {}},
      {"on the first corner's column", 2, {100, 150}, {100, 250}, false, {}},
      {"one pixel wide", 2, {100, 150}, {101, 250}, false, {}},
      {"two pixels wide", 2, {100, 150}, {102, 250}, true, Corners(100, 150, 102, 250)},
      {"clipped to one pixel high", 2, {100, 398}, {300, 500}, false, {}},
      {"no pages", 0, {100, 150}, {300, 250}, false, {}},
  };
  for (const auto& c : cases) {
    Points corners = {{-9, -9}};
    EXPECT_EQ(MarkBox(c.first, c.second, c.pages, &corners), c.marks) << c.what;
    EXPECT_EQ(corners, (c.marks ? c.corners : Points{{-9, -9}})) << c.what;
    if (c.marks) {
      // What MarkBox makes can always be hit, and so selected and deleted.
      ImageAnnotation one;
      one.regions = {Region{"paragraph", "0", corners}};
      const cv::Point inside = (corners[0] + corners[2]) / 2;
      EXPECT_EQ(FindRegionIndexAt(inside.x, inside.y, one), 0) << c.what;
    }
  }
}

TEST_F(RegionMarkerTest, ABoxAcrossTwoPagesIsSavedOnThePageOfItsFirstCorner) {
  chooser_.script = {1};
  marker_.OnMouse(kRightButtonDown, 100, 350);
  marker_.OnMouse(kRightButtonDown, 300, 450);
  ASSERT_EQ(ws_.canvasAnnotation.regions.size(), 4u);
  EXPECT_EQ(ws_.canvasAnnotation.regions[3].regionPoints, Corners(100, 350, 300, 399));
  // Image 0 is 1200 x 900 in a cell of 600 x 400: the box ends at its bottom.
  EXPECT_EQ(ws_.annotations[0].regions.back().regionPoints, Corners(200, 787, 600, 897));
  EXPECT_EQ(ws_.annotations[1].regions.size(), 1u) << "nothing of it on the second page";
}

TEST_F(RegionMarkerTest, CancellingTheTypeChoiceLeavesEverythingAsItWas) {
  const auto regionsBefore = ws_.canvasAnnotation.regions;
  const cv::Mat bare = DrawRegions(ws_.imageGrid, ws_.canvasAnnotation);
  const auto expectUnchanged = [&](const char* what) {
    EXPECT_EQ(ws_.clickState, kIdle) << what;
    ASSERT_EQ(ws_.canvasAnnotation.regions.size(), regionsBefore.size()) << what;
    for (size_t i = 0; i < regionsBefore.size(); ++i) {
      EXPECT_EQ(ws_.canvasAnnotation.regions[i].regionType, regionsBefore[i].regionType) << what;
      EXPECT_EQ(ws_.canvasAnnotation.regions[i].regionPoints, regionsBefore[i].regionPoints)
          << what;
    }
    EXPECT_FALSE(ws_.unsavedChanges) << what;
    EXPECT_EQ(cv::norm(window_.image, bare, cv::NORM_INF), 0.0) << what << ": no marker left";
  };
  // A new box: Escape after a type was clicked cancels it too.
  chooser_.script = {ScriptedChooser::kCancel};
  marker_.OnMouse(kRightButtonDown, 450, 200);
  marker_.OnMouse(kRightButtonDown, 550, 300);
  expectUnchanged("new box");
  // A re-mark of region 1.
  marker_.OnMouse(kLeftButtonDown, 300, 100);
  marker_.OnMouse(kLeftButtonDown, 420, 220);
  chooser_.script = {ScriptedChooser::kCancel};
  marker_.OnMouse(kLeftButtonDown, 520, 320);
  expectUnchanged("re-mark");
  // A retype of region 1.
  marker_.OnMouse(kLeftButtonDown, 300, 100);
  chooser_.script = {ScriptedChooser::kCancel};
  marker_.OnMouse(kMiddleButtonDown, 300, 100);
  expectUnchanged("retype");
}

// Escape in the image window: the way out of a pending corner or a selection,
// for example after a double left click that selected and then armed a re-mark.
TEST_F(RegionMarkerTest, EndMarkEndsAPendingCornerOrASelection) {
  const cv::Mat bare = DrawRegions(ws_.imageGrid, ws_.canvasAnnotation);
  const struct {
    const char* what;
    std::vector<cv::Point> rightClicks, leftClicks;
    bool ends;
  } cases[] = {
      {"nothing pending", {}, {}, false},
      {"a new box's first corner", {{450, 200}}, {}, true},
      {"a selection", {}, {{300, 100}}, true},
      {"a re-mark armed by a double click", {}, {{300, 100}, {300, 100}}, true},
  };
  for (const auto& c : cases) {
    ws_.clickState = kIdle;
    for (cv::Point at : c.rightClicks) marker_.OnMouse(kRightButtonDown, at.x, at.y);
    for (cv::Point at : c.leftClicks) marker_.OnMouse(kLeftButtonDown, at.x, at.y);
    const int showsBefore = window_.shows;
    EXPECT_EQ(marker_.EndMark(), c.ends) << c.what;
    EXPECT_EQ(ws_.clickState, kIdle) << c.what;
    EXPECT_EQ(window_.shows - showsBefore, c.ends ? 1 : 0) << c.what;
    if (c.ends) {
      EXPECT_EQ(cv::norm(window_.image, bare, cv::NORM_INF), 0.0) << c.what;
    }
    EXPECT_EQ(Types(), (std::vector<std::string>{"paragraph", "title", "table"})) << c.what;
    EXPECT_EQ(chooser_.calls, 0) << c.what;
  }
  // While a type choice is open, Escape belongs to that choice.
  chooser_.script = {5};
  chooser_.during = [&] { EXPECT_FALSE(marker_.EndMark()); };
  marker_.OnMouse(kRightButtonDown, 450, 200);
  marker_.OnMouse(kRightButtonDown, 550, 300);
  EXPECT_EQ(ws_.canvasAnnotation.regions.size(), 4u);
}

TEST_F(RegionMarkerTest, ReMarkingKeepsThePlaceAndTheId) {
  chooser_.script = {3};
  marker_.OnMouse(kLeftButtonDown, 60, 600);  // select region 2
  marker_.OnMouse(kLeftButtonDown, 520, 780);
  marker_.OnMouse(kLeftButtonDown, 410, 450);
  const Region& remarked = ws_.canvasAnnotation.regions[2];
  EXPECT_EQ(remarked.regionID, "2");
  EXPECT_EQ(remarked.regionType, "title");
  EXPECT_EQ(remarked.regionPoints, Corners(410, 450, 520, 780));
  EXPECT_TRUE(AnnotationsAreTheSplit());
}

TEST_F(RegionMarkerTest, DeletingClosesUpTheIds) {
  ws_.canvasAnnotation.regions.push_back(Region{"chart", "3", Corners(420, 420, 580, 780)});
  marker_.OnMouse(kLeftButtonDown, 50, 50);     // select region 0
  marker_.OnMouse(kRightButtonDown, 300, 100);  // delete region 1, inside it
  EXPECT_EQ(Types(), (std::vector<std::string>{"paragraph", "table", "chart"}));
  ExpectIdsArePositions();
  EXPECT_EQ(ws_.canvasAnnotation.regions[2].regionPoints, Corners(420, 420, 580, 780));
}

TEST_F(RegionMarkerTest, OverlappingRegionsSelectTheLowestId) {
  ws_.canvasAnnotation.regions.push_back(Region{"image", "3", Corners(0, 0, 500, 300)});
  marker_.OnMouse(kLeftButtonDown, 250, 100);
  EXPECT_EQ(ws_.selectedRegion.regionID, "1");
}

TEST_F(RegionMarkerTest, RetypingKeepsPointsAndIdAndLeavesTheAnnotations) {
  chooser_.script = {10};
  marker_.OnMouse(kRightButtonDown, 420, 20);
  chooser_.script = {1};
  marker_.OnMouse(kRightButtonDown, 480, 80);  // annotations now follow the canvas
  const auto annotationsBefore = ws_.annotations;
  marker_.OnMouse(kLeftButtonDown, 300, 100);
  chooser_.script = {16};
  marker_.OnMouse(kMiddleButtonDown, 0, 0);
  EXPECT_EQ(ws_.canvasAnnotation.regions[1].regionType, "music");
  EXPECT_EQ(ws_.canvasAnnotation.regions[1].regionPoints, Corners(200, 50, 400, 150));
  EXPECT_EQ(ws_.canvasAnnotation.regions[1].regionID, "1");
  ASSERT_EQ(ws_.annotations.size(), annotationsBefore.size());
  EXPECT_EQ(ws_.annotations[0].regions[1].regionType, "title") << "no rebuild on a retype";
}

TEST_F(RegionMarkerTest, MarkersAreDrawnOverTheRegions) {
  const cv::Mat regions = DrawRegions(ws_.imageGrid, ws_.canvasAnnotation);
  // Blue corner dot at a pending first corner.
  marker_.OnMouse(kRightButtonDown, 500, 300);
  cv::Mat expected = regions.clone();
  cv::circle(expected, {500, 300}, 1, cv::Scalar(255, 0, 0), 2, cv::LINE_8);
  EXPECT_EQ(cv::norm(window_.image, expected, cv::NORM_INF), 0.0) << "corner dot";
  EXPECT_EQ(window_.name, "image");

  // Green selection over the selected region's red box.
  ws_.clickState = kIdle;
  marker_.OnMouse(kLeftButtonDown, 300, 100);
  expected = regions.clone();
  cv::rectangle(expected, cv::Rect(200, 50, 200, 100), cv::Scalar(0, 255, 0), 3, cv::LINE_8);
  EXPECT_EQ(cv::norm(window_.image, expected, cv::NORM_INF), 0.0) << "selection";

  // Red retype rectangle: the same place, in red, over the new label.
  chooser_.script = {15};
  marker_.OnMouse(kMiddleButtonDown, 300, 100);
  expected = DrawRegions(ws_.imageGrid, ws_.canvasAnnotation);
  cv::rectangle(expected, cv::Rect(200, 50, 200, 100), cv::Scalar(0, 0, 255), 3, cv::LINE_8);
  EXPECT_EQ(cv::norm(window_.image, expected, cv::NORM_INF), 0.0) << "retype";
}

TEST_F(RegionMarkerTest, AStaleSelectionFallsBackToIdle) {
  // The selection names a region that a reset dropped.
  Select(1);
  ResetAnnotationState(ws_);
  ws_.canvasAnnotation.regions = {Region{"paragraph", "0", Corners(10, 10, 100, 100)}};
  marker_.OnMouse(kLeftButtonDown, 50, 50);
  EXPECT_EQ(ws_.clickState, kSelected) << "handled as a click in the idle state";
  EXPECT_EQ(ws_.selectedRegion.regionID, "0");

  // A re-mark pending for a position that no longer exists touches nothing.
  Select(0);
  ws_.clickState = kRemarkPending;
  ws_.selectedRegion.regionID = "5";
  chooser_.script = {13};
  marker_.OnMouse(kLeftButtonDown, 500, 300);
  EXPECT_EQ(chooser_.calls, 0);
  EXPECT_EQ(ws_.clickState, kIdle);
  EXPECT_EQ(ws_.canvasAnnotation.regions.size(), 1u);
  EXPECT_EQ(ws_.canvasAnnotation.regions[0].regionType, "paragraph");

  // A selection whose position now holds another region (the regions were
  // replaced by a load): a retype does not reach that other region.
  ws_.canvasAnnotation.regions = {Region{"title", "0", Corners(1, 1, 9, 9)}};
  Select(0);
  ws_.canvasAnnotation.regions = {Region{"caption", "0", Corners(300, 300, 400, 400)}};
  marker_.OnMouse(kMiddleButtonDown, 350, 350);
  EXPECT_EQ(ws_.canvasAnnotation.regions[0].regionType, "caption");
  EXPECT_EQ(ws_.clickState, kIdle);
}

TEST_F(RegionMarkerTest, AResetEndsAPendingCorner) {
  marker_.OnMouse(kRightButtonDown, 500, 300);
  ResetAnnotationState(ws_);
  EXPECT_EQ(ws_.clickState, kIdle);
  chooser_.script = {1};
  marker_.OnMouse(kRightButtonDown, 40, 30);  // a new first corner, not a second
  EXPECT_TRUE(ws_.canvasAnnotation.regions.empty());
  EXPECT_EQ(chooser_.calls, 0);
  marker_.OnMouse(kRightButtonDown, 90, 80);
  ASSERT_EQ(ws_.canvasAnnotation.regions.size(), 1u);
  EXPECT_EQ(ws_.canvasAnnotation.regions[0].regionPoints, Corners(40, 30, 90, 80));
  EXPECT_EQ(ws_.canvasAnnotation.regions[0].regionID, "0");
}

TEST_F(RegionMarkerTest, NoSecondEventIsHandledInsideATypeChoice) {
  chooser_.script = {13};
  chooser_.during = [&] {
    marker_.OnMouse(kRightButtonDown, 10, 10);
    marker_.OnMouse(kLeftButtonDown, 50, 50);
  };
  marker_.OnMouse(kRightButtonDown, 500, 300);
  marker_.OnMouse(kRightButtonDown, 550, 350);
  EXPECT_EQ(chooser_.calls, 1);
  EXPECT_EQ(ws_.canvasAnnotation.regions.size(), 4u);
  EXPECT_EQ(ws_.clickState, kIdle);
}

TEST_F(RegionMarkerTest, ALeftClickOnAnEmptyCanvasShowsNothingNew) {
  ws_.canvasAnnotation.regions.clear();
  marker_.OnMouse(kLeftButtonDown, 50, 50);
  EXPECT_EQ(ws_.clickState, kIdle);
  EXPECT_EQ(window_.shows, 0);
}

TEST_F(RegionMarkerTest, NothingHappensWithoutImages) {
  ws_.imageGrid = ImageGrid();
  for (int event : {kLeftButtonDown, kRightButtonDown, kMiddleButtonDown}) {
    marker_.OnMouse(event, 50, 50);
    marker_.OnMouse(event, 60, 60);
  }
  EXPECT_EQ(window_.shows, 0);
  EXPECT_EQ(ws_.canvasAnnotation.regions.size(), 3u);
  EXPECT_EQ(ws_.clickState, kIdle);
}

TEST(FindRegionAt, BordersDoNotHitAndRegionsWithFewPointsAreSafe) {
  ImageAnnotation annotation;
  annotation.regions = {Region{"empty", "0", {}}, Region{"point", "1", {{50, 50}}},
                        Region{"line", "2", {{40, 40}, {60, 40}}},
                        Region{"two corners", "3", {{100, 100}, {200, 150}}}};
  const struct {
    cv::Point at;
    std::string hit;
  } cases[] = {{{50, 50}, "n"},   {{50, 40}, "n"},   {{100, 120}, "n"}, {{200, 120}, "n"},
               {{150, 100}, "n"}, {{150, 150}, "n"}, {{101, 101}, "3"}, {{199, 149}, "3"},
               {{150, 125}, "3"}, {{250, 125}, "n"}};
  for (const auto& c : cases) {
    EXPECT_EQ(FindRegionAt(c.at.x, c.at.y, annotation).regionID, c.hit) << c.at;
  }
  const Region none = FindRegionAt(0, 0, annotation);
  EXPECT_EQ(none.regionType, "");
  EXPECT_TRUE(none.regionPoints.empty());
  // Markers of regions with fewer than three points use their bounding box.
  EXPECT_EQ(MarkerRectangle(annotation.regions[0]), cv::Rect());
  EXPECT_EQ(MarkerRectangle(annotation.regions[3]), cv::Rect(100, 100, 100, 50));
  EXPECT_EQ(MarkerRectangle(Region{"", "0", {{30, 80}, {5, 5}, {10, 20}, {0, 0}}}),
            cv::Rect(10, 20, 20, 60));
}

}  // namespace
}  // namespace veld
