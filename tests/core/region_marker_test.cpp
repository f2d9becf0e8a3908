#include "marking/region_marker.h"

#include <gtest/gtest.h>

#include <functional>
#include <opencv2/imgproc.hpp>
#include <optional>

#include "support/document_views.h"
#include "support/fakes.h"
#include "support/regions.h"
#include "support/temp_dir.h"
#include "views/canvas_view.h"
#include "views/draw_regions.h"

namespace veld {
namespace {

using testing::CanvasAnnotationOf;
using testing::Corners;
using testing::RecordingWindow;
using testing::AnsweringRetypeQuestion;
using testing::ScriptedChooser;
using Points = std::vector<cv::Point>;

constexpr int kMove = 0, kLeftUp = 4, kLeftDouble = 7;

// Two images, one column of two 600 x 400 cells, and three regions marked on
// the canvas and saved: two on the first image and one on the second.
class RegionMarkerTest : public ::testing::Test {
 protected:
  RegionMarkerTest() { Start(); }

  // A fresh document, and a fresh marker over it.
  void Start(bool withRegions = true) {
    marker_.reset();
    document_ = Document();
    AddTwoPages();
    if (withRegions) {
      Mark(0, "paragraph", Corners(10, 10, 100, 100));
      Mark(0, "title", Corners(200, 50, 400, 150));
      Mark(1, "table", Corners(50, 500, 300, 700));
      for (int page : {0, 1}) document_.MarkSaved(page, AnnotationFile{});
    }
    chooser_.script.clear();
    chooser_.calls = 0;
    chooser_.during = nullptr;
    marker_.emplace(document_, chooser_, retype_, window_);
  }

  void AddTwoPages() {
    document_.AddPage(
        PageImage{"a.jpg", "a.jpg", testing::MakePage(1200, 900, cv::Scalar(0, 0, 200))});
    document_.AddPage(
        PageImage{"b.jpg", "b.jpg", testing::MakePage(800, 1000, cv::Scalar(200, 0, 0))});
  }

  // A box marked at canvas corners `corners` on page `page`, as the marker
  // adds it.
  void Mark(int page, const std::string& type, const Points& corners) {
    Region region =
        CanvasBoxOnPage(corners, page, document_.pageCount(), document_.page(page).image.size());
    region.regionType = type;
    document_.AddRegion(page, region);
  }

  // The types of the canvas regions, page by page.
  std::vector<std::string> Types() const {
    std::vector<std::string> types;
    for (const Region& r : CanvasAnnotationOf(document_).regions) types.push_back(r.regionType);
    return types;
  }

  const Points& CanvasPoints(int index) const {
    canvas_ = CanvasAnnotationOf(document_);
    return canvas_.regions.at(index).regionPoints;
  }

  // Each page's regions in image pixels: type, id and points.
  std::string Regions() const {
    std::string text;
    for (const Page& page : document_.pages()) {
      for (const Region& r : page.regions) {
        text += "[" + r.regionID + " " + r.regionType;
        for (const cv::Point& p : r.regionPoints) {
          text += " " + std::to_string(p.x) + "," + std::to_string(p.y);
        }
        text += "]";
      }
      text += ";";
    }
    return text;
  }

  void ExpectIdsArePositions() const {
    for (const Page& page : document_.pages()) {
      for (size_t i = 0; i < page.regions.size(); ++i) {
        EXPECT_EQ(page.regions[i].regionID, std::to_string(i));
      }
    }
    const ImageAnnotation canvas = CanvasAnnotationOf(document_);
    for (size_t i = 0; i < canvas.regions.size(); ++i) {
      EXPECT_EQ(canvas.regions[i].regionID, std::to_string(i));
    }
  }

  // The canvas with the regions and no marker.
  cv::Mat Bare() const {
    return DrawRegions(testing::GridOf(document_), CanvasAnnotationOf(document_));
  }

  Document document_;
  ScriptedChooser chooser_;
  AnsweringRetypeQuestion retype_;
  RecordingWindow window_;
  std::optional<RegionMarker> marker_;
  mutable ImageAnnotation canvas_;
};

// Every row of the transition table, and the pairs it leaves out.
TEST_F(RegionMarkerTest, TransitionTable) {
  const std::vector<std::string> unchanged = {"paragraph", "title", "table"};
  const struct {
    const char* what;
    int state;  // start state; 1 and 2 select region 1, 2 and 3 set a corner at (500, 300)
    int event;
    cv::Point at;
    bool opensTypeDialog;
    std::deque<int> choices;
    int next;
    std::vector<std::string> types;
    bool redraws;
    bool edits;  // one step that undo takes back
  } rows[] = {
      // clang-format off
      {"idle, left on no region",                                           kIdle,             kLeftButtonDown,   {500, 300}, false, {},                         kIdle,             unchanged,                                  false, false},
      {"idle, left on a border",                                            kIdle,             kLeftButtonDown,   {200, 100}, false, {},                         kIdle,             unchanged,                                  false, false},
      {"idle, left inside",                                                 kIdle,             kLeftButtonDown,   {201, 51},  false, {},                         kSelected,         unchanged,                                  true,  false},
      {"selected, left",                                                    kSelected,         kLeftButtonDown,   {500, 300}, false, {},                         kRemarkPending,    unchanged,                                  true,  false},
      {"re-mark pending, left",                                             kRemarkPending,    kLeftButtonDown,   {550, 380}, true,  {13},                       kIdle,             {"paragraph", "table", "table"},            true,  true},
      {"idle, right",                                                       kIdle,             kRightButtonDown,  {500, 300}, false, {},                         kNewRegionPending, unchanged,                                  true,  false},
      {"new region pending, right",                                         kNewRegionPending, kRightButtonDown,  {550, 380}, true,  {14},                       kIdle,             {"paragraph", "title", "chart", "table"},   true,  true},
      {"new region pending, right, cancelled",                              kNewRegionPending, kRightButtonDown,  {550, 380}, true,  {},                         kIdle,             unchanged,                                  true,  false},
      {"new region pending, right, a type outside the table",               kNewRegionPending, kRightButtonDown,  {550, 380}, true,  {99},                       kIdle,             {"paragraph", "title", "unknown", "table"}, true,  true},
      {"new region pending, right on the first corner's row",               kNewRegionPending, kRightButtonDown,  {550, 300}, false, {},                         kNewRegionPending, unchanged,                                  false, false},
      {"new region pending, right one pixel off the first corner's column", kNewRegionPending, kRightButtonDown,  {501, 380}, false, {},                         kNewRegionPending, unchanged,                                  false, false},
      {"re-mark pending, left on the first corner's column",                kRemarkPending,    kLeftButtonDown,   {500, 380}, false, {},                         kRemarkPending,    unchanged,                                  false, false},
      {"re-mark pending, left, cancelled",                                  kRemarkPending,    kLeftButtonDown,   {550, 380}, true,  {ScriptedChooser::kCancel}, kIdle,             unchanged,                                  true,  false},
      {"selected, middle, cancelled",                                       kSelected,         kMiddleButtonDown, {5, 5},     true,  {ScriptedChooser::kCancel}, kIdle,             unchanged,                                  true,  false},
      {"idle, right off the canvas",                                        kIdle,             kRightButtonDown,  {600, 300}, false, {},                         kIdle,             unchanged,                                  false, false},
      {"selected, left off the canvas",                                     kSelected,         kLeftButtonDown,   {300, 800}, false, {},                         kSelected,         unchanged,                                  false, false},
      {"selected, right on another region",                                 kSelected,         kRightButtonDown,  {50, 50},   false, {},                         kIdle,             {"title", "table"},                         true,  true},
      {"selected, right on no region",                                      kSelected,         kRightButtonDown,  {500, 300}, false, {},                         kIdle,             unchanged,                                  true,  false},
      {"selected, middle",                                                  kSelected,         kMiddleButtonDown, {5, 5},     true,  {17},                       kIdle,             {"paragraph", "chem", "table"},             true,  true},
      {"new region pending, left",                                          kNewRegionPending, kLeftButtonDown,   {50, 50},   false, {},                         kNewRegionPending, unchanged,                                  false, false},
      {"re-mark pending, right",                                            kRemarkPending,    kRightButtonDown,  {50, 50},   false, {},                         kRemarkPending,    unchanged,                                  false, false},
      {"idle, middle",                                                      kIdle,             kMiddleButtonDown, {50, 50},   false, {},                         kIdle,             unchanged,                                  false, false},
      {"re-mark pending, middle",                                           kRemarkPending,    kMiddleButtonDown, {50, 50},   false, {},                         kRemarkPending,    unchanged,                                  false, false},
      {"selected, button up",                                               kSelected,         kLeftUp,           {50, 50},   false, {},                         kSelected,         unchanged,                                  false, false},
      {"selected, double click",                                            kSelected,         kLeftDouble,       {50, 50},   false, {},                         kSelected,         unchanged,                                  false, false},
      {"new region pending, move: the live box",                            kNewRegionPending, kMove,             {50, 50},   false, {},                         kNewRegionPending, unchanged,                                  true,  false},
      {"selected, move",                                                    kSelected,         kMove,             {50, 50},   false, {},                         kSelected,         unchanged,                                  false, false},
      // clang-format on
  };
  for (const auto& row : rows) {
    Start();
    // The start state, reached by clicks: region 1 selected, a corner set.
    if (row.state == kSelected || row.state == kRemarkPending) {
      marker_->OnMouse(kLeftButtonDown, 300, 100);
      marker_->OnMouse(kLeftUp, 300, 100);
    }
    if (row.state == kRemarkPending) {
      marker_->OnMouse(kLeftButtonDown, 500, 300);
      marker_->OnMouse(kLeftUp, 500, 300);
    }
    if (row.state == kNewRegionPending) marker_->OnMouse(kRightButtonDown, 500, 300);
    ASSERT_EQ(marker_->state(), row.state) << row.what;
    chooser_.script = row.choices;
    const int showsBefore = window_.shows;
    const std::size_t stepsBefore = document_.UndoableSteps();

    marker_->OnMouse(row.event, row.at.x, row.at.y);

    EXPECT_EQ(marker_->state(), row.next) << row.what;
    EXPECT_EQ(Types(), row.types) << row.what;
    EXPECT_EQ(window_.shows - showsBefore, row.redraws ? 1 : 0) << row.what;
    EXPECT_EQ(document_.UndoableSteps() - stepsBefore, row.edits ? 1u : 0u) << row.what;
    EXPECT_EQ(document_.anyChanged(), row.edits) << row.what;
    EXPECT_EQ(chooser_.calls, row.opensTypeDialog ? 1 : 0) << row.what;
    const bool holdsSelection = row.next == kSelected || row.next == kRemarkPending;
    EXPECT_EQ(marker_->selection(), (holdsSelection ? RegionRef{0, 1} : RegionRef())) << row.what;
    if (row.next == kRemarkPending || row.next == kNewRegionPending) {
      EXPECT_EQ(marker_->firstCorner(), cv::Point(500, 300)) << row.what;
    }
    ExpectIdsArePositions();
  }
}

TEST_F(RegionMarkerTest, MarkingANewRegionStoresItsFourCornersClockwise) {
  chooser_.script = {13, 9};
  marker_->OnMouse(kRightButtonDown, 450, 390);
  marker_->OnMouse(kRightButtonDown, 420, 310);  // corners in any order
  // A double click puts the second corner on the first: no box yet, the
  // corner stays pending for a proper one.
  marker_->OnMouse(kRightButtonDown, 30, 420);
  marker_->OnMouse(kRightButtonDown, 30, 420);
  EXPECT_EQ(marker_->state(), kNewRegionPending);
  EXPECT_EQ(chooser_.calls, 1);
  marker_->OnMouse(kRightButtonDown, 80, 470);
  // On the canvas, page by page: the first box after the first page's two
  // regions, the second after the second page's one.
  const ImageAnnotation canvas = CanvasAnnotationOf(document_);
  ASSERT_EQ(canvas.regions.size(), 5u);
  EXPECT_EQ(canvas.regions[2].regionType, "table");
  EXPECT_EQ(canvas.regions[2].regionID, "2");
  EXPECT_EQ(canvas.regions[2].regionPoints, Corners(420, 310, 450, 390));
  EXPECT_EQ(canvas.regions[4].regionPoints, Corners(30, 420, 80, 470));
  EXPECT_EQ(marker_->lastRegionType(), 9);
  // In the document, in image pixels: the first on image 0, the second on image 1.
  ASSERT_EQ(document_.page(0).regions.size(), 3u);
  ASSERT_EQ(document_.page(1).regions.size(), 2u);
  EXPECT_EQ(document_.page(0).regions[2].regionID, "2");
  EXPECT_EQ(document_.page(0).regions[2].regionPoints,
            (Points{{840, 697}, {900, 697}, {900, 877}, {840, 877}}));
  EXPECT_EQ(document_.page(1).regions[1].regionID, "1");
  EXPECT_EQ(document_.page(1).regions[1].regionPoints,
            (Points{{40, 50}, {106, 50}, {106, 175}, {40, 175}}));
  EXPECT_EQ(document_.UndoableSteps(), 5u) << "the fixture's three and one step per box";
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
      {"diagonal into the next row and column",
       4,
       {250, 350},
       {400, 500},
       true,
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
  marker_->OnMouse(kRightButtonDown, 100, 350);
  marker_->OnMouse(kRightButtonDown, 300, 450);
  ASSERT_EQ(document_.regionCount(), 4u);
  EXPECT_EQ(CanvasPoints(2), Corners(100, 350, 300, 399));
  // Image 0 is 1200 x 900 in a cell of 600 x 400: the box ends at its bottom.
  EXPECT_EQ(document_.page(0).regions.back().regionPoints, Corners(200, 787, 600, 897));
  EXPECT_EQ(document_.page(1).regions.size(), 1u) << "nothing of it on the second page";
}

TEST_F(RegionMarkerTest, CancellingTheTypeChoiceLeavesEverythingAsItWas) {
  const std::string regionsBefore = Regions();
  const cv::Mat bare = Bare();
  const std::size_t stepsBefore = document_.UndoableSteps();
  const auto expectUnchanged = [&](const char* what) {
    EXPECT_EQ(marker_->state(), kIdle) << what;
    EXPECT_EQ(Regions(), regionsBefore) << what;
    EXPECT_EQ(document_.UndoableSteps(), stepsBefore) << what;
    EXPECT_FALSE(document_.anyChanged()) << what;
    EXPECT_EQ(cv::norm(window_.image, bare, cv::NORM_INF), 0.0) << what << ": no marker left";
  };
  // A new box: Escape after a type was clicked cancels it too.
  chooser_.script = {ScriptedChooser::kCancel};
  marker_->OnMouse(kRightButtonDown, 450, 200);
  marker_->OnMouse(kRightButtonDown, 550, 300);
  expectUnchanged("new box");
  // A re-mark of region 1.
  marker_->OnMouse(kLeftButtonDown, 300, 100);
  marker_->OnMouse(kLeftButtonDown, 420, 220);
  chooser_.script = {ScriptedChooser::kCancel};
  marker_->OnMouse(kLeftButtonDown, 520, 320);
  expectUnchanged("re-mark");
  // A retype of region 1.
  marker_->OnMouse(kLeftButtonDown, 300, 100);
  chooser_.script = {ScriptedChooser::kCancel};
  marker_->OnMouse(kMiddleButtonDown, 300, 100);
  expectUnchanged("retype");
}

// Escape in the image window: the way out of a pending corner or a selection,
// for example after a double left click that selected and then armed a re-mark.
TEST_F(RegionMarkerTest, EndMarkEndsAPendingCornerOrASelection) {
  const cv::Mat bare = Bare();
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
    ASSERT_EQ(marker_->state(), kIdle) << c.what;
    for (cv::Point at : c.rightClicks) marker_->OnMouse(kRightButtonDown, at.x, at.y);
    for (cv::Point at : c.leftClicks) marker_->OnMouse(kLeftButtonDown, at.x, at.y);
    const int showsBefore = window_.shows;
    EXPECT_EQ(marker_->EndMark(), c.ends) << c.what;
    EXPECT_EQ(marker_->state(), kIdle) << c.what;
    EXPECT_EQ(marker_->firstCorner(), cv::Point(-1, -1)) << c.what;
    EXPECT_FALSE(marker_->selection().valid()) << c.what;
    EXPECT_EQ(window_.shows - showsBefore, c.ends ? 1 : 0) << c.what;
    if (c.ends) {
      EXPECT_EQ(cv::norm(window_.image, bare, cv::NORM_INF), 0.0) << c.what;
    }
    EXPECT_EQ(Types(), (std::vector<std::string>{"paragraph", "title", "table"})) << c.what;
    EXPECT_EQ(chooser_.calls, 0) << c.what;
  }
  // While a type choice is open, Escape belongs to that choice.
  chooser_.script = {5};
  chooser_.during = [&] { EXPECT_FALSE(marker_->EndMark()); };
  marker_->OnMouse(kRightButtonDown, 450, 200);
  marker_->OnMouse(kRightButtonDown, 550, 300);
  EXPECT_EQ(document_.regionCount(), 4u);
}

// Undo and redo take back or make again an edit the marks were made before:
// a corner or a selection taken then may name what is gone, so they end.
TEST_F(RegionMarkerTest, UndoAndRedoEndAPendingCornerOrASelection) {
  const struct {
    const char* what;
    std::vector<cv::Point> rightClicks, leftClicks;
  } cases[] = {
      {"a new box's first corner", {{450, 200}}, {}},
      {"a selection", {}, {{300, 100}}},
      {"a re-mark armed", {}, {{300, 100}, {450, 200}}},
  };
  for (const auto& c : cases) {
    for (bool undo : {true, false}) {
      const std::string what = std::string(c.what) + (undo ? ", undo" : ", redo");
      Start();
      if (!undo) {
        ASSERT_TRUE(marker_->Undo());
      }
      for (cv::Point at : c.rightClicks) marker_->OnMouse(kRightButtonDown, at.x, at.y);
      for (cv::Point at : c.leftClicks) marker_->OnMouse(kLeftButtonDown, at.x, at.y);
      ASSERT_NE(marker_->state(), kIdle) << what;
      const int showsBefore = window_.shows;
      ASSERT_TRUE(undo ? marker_->Undo() : marker_->Redo()) << what;
      EXPECT_EQ(Types(), undo ? (std::vector<std::string>{"paragraph", "title"})
                              : (std::vector<std::string>{"paragraph", "title", "table"}))
          << what;
      EXPECT_EQ(marker_->state(), kIdle) << what;
      EXPECT_EQ(marker_->firstCorner(), cv::Point(-1, -1)) << what;
      EXPECT_FALSE(marker_->selection().valid()) << what;
      EXPECT_EQ(window_.shows - showsBefore, 1) << what;
      EXPECT_EQ(cv::norm(window_.image, Bare(), cv::NORM_INF), 0.0) << what << ": no marker";
      // The next right click is a first corner, not a second.
      marker_->OnMouse(kRightButtonDown, 40, 30);
      EXPECT_EQ(marker_->state(), kNewRegionPending) << what;
      EXPECT_EQ(chooser_.calls, 0) << what;
    }
  }
}

TEST_F(RegionMarkerTest, ReMarkingKeepsThePlaceAndTheId) {
  chooser_.script = {3};
  marker_->OnMouse(kLeftButtonDown, 60, 600);  // select region 2, on the second page
  marker_->OnMouse(kLeftButtonDown, 520, 780);
  marker_->OnMouse(kLeftButtonDown, 410, 450);
  const ImageAnnotation canvas = CanvasAnnotationOf(document_);
  ASSERT_EQ(canvas.regions.size(), 3u);
  EXPECT_EQ(canvas.regions[2].regionID, "2");
  EXPECT_EQ(canvas.regions[2].regionType, "title");
  EXPECT_EQ(canvas.regions[2].regionPoints, Corners(410, 450, 520, 780));
  // In image pixels, converted once: 800 / 600 and 1000 / 400, truncated.
  ASSERT_EQ(document_.page(1).regions.size(), 1u);
  const Region& remarked = document_.page(1).regions[0];
  EXPECT_EQ(remarked.regionID, "0");
  EXPECT_EQ(remarked.regionType, "title");
  EXPECT_EQ(remarked.regionPoints, Corners(546, 125, 693, 950));
}

// A box marked anew on another page than its region's moves the region
// there; undo gives it back on its page, in its place, in one step.
TEST_F(RegionMarkerTest, AReMarkOntoAnotherPageIsOneStepThatUndoTakesBackWhole) {
  const std::string before = Regions();
  const std::size_t stepsBefore = document_.UndoableSteps();
  chooser_.script = {13};
  marker_->OnMouse(kLeftButtonDown, 300, 100);  // the title, on the first page
  marker_->OnMouse(kLeftButtonDown, 400, 450);  // a corner on the second page
  marker_->OnMouse(kLeftButtonDown, 550, 600);
  EXPECT_EQ(Types(), (std::vector<std::string>{"paragraph", "table", "table"}));
  EXPECT_EQ(CanvasPoints(2), Corners(400, 450, 550, 600));
  ASSERT_EQ(document_.page(1).regions.size(), 2u);
  EXPECT_EQ(document_.page(1).regions[1].regionPoints, Corners(533, 125, 733, 500));
  EXPECT_EQ(document_.UndoableSteps(), stepsBefore + 1) << "one re-mark, one step";
  ASSERT_TRUE(marker_->Undo());
  EXPECT_EQ(Regions(), before) << "the title back on the first page, in its place";
}

TEST_F(RegionMarkerTest, DeletingClosesUpTheIds) {
  Mark(0, "chart", Corners(420, 220, 580, 380));
  marker_->OnMouse(kLeftButtonDown, 50, 50);     // select region 0
  marker_->OnMouse(kRightButtonDown, 300, 100);  // delete region 1, inside it
  EXPECT_EQ(Types(), (std::vector<std::string>{"paragraph", "chart", "table"}));
  ExpectIdsArePositions();
  EXPECT_EQ(CanvasPoints(1), Corners(420, 220, 580, 380));
  ASSERT_EQ(document_.page(0).regions.size(), 2u);
  EXPECT_EQ(document_.page(0).regions[1].regionType, "chart");
  EXPECT_EQ(document_.page(0).regions[1].regionID, "1");
}

TEST_F(RegionMarkerTest, OverlappingRegionsSelectTheLowestId) {
  Mark(0, "image", Corners(0, 0, 500, 300));
  marker_->OnMouse(kLeftButtonDown, 250, 100);
  EXPECT_EQ(marker_->selection(), (RegionRef{0, 1}));
}

TEST_F(RegionMarkerTest, RetypingKeepsPointsAndIdAndIsOneStep) {
  chooser_.script = {10};
  marker_->OnMouse(kRightButtonDown, 420, 20);
  chooser_.script = {1};
  marker_->OnMouse(kRightButtonDown, 480, 80);
  const Points imagePoints = document_.page(0).regions.at(1).regionPoints;
  const std::size_t stepsBefore = document_.UndoableSteps();
  marker_->OnMouse(kLeftButtonDown, 300, 100);
  chooser_.script = {16};
  marker_->OnMouse(kMiddleButtonDown, 0, 0);
  const ImageAnnotation canvas = CanvasAnnotationOf(document_);
  EXPECT_EQ(canvas.regions.at(1).regionType, "music");
  EXPECT_EQ(canvas.regions[1].regionPoints, Corners(200, 50, 400, 150));
  EXPECT_EQ(canvas.regions[1].regionID, "1");
  const Region& retyped = document_.page(0).regions[1];
  EXPECT_EQ(retyped.regionType, "music") << "what a save writes";
  EXPECT_EQ(retyped.regionPoints, imagePoints);
  EXPECT_EQ(retyped.regionID, "1");
  EXPECT_EQ(document_.UndoableSteps(), stepsBefore + 1);
  ASSERT_TRUE(marker_->Undo());
  EXPECT_EQ(document_.page(0).regions[1].regionType, "title");
}

TEST_F(RegionMarkerTest, MarkersAreDrawnOverTheRegions) {
  const cv::Mat regions = Bare();
  // Blue corner dot at a pending first corner.
  marker_->OnMouse(kRightButtonDown, 500, 300);
  cv::Mat expected = regions.clone();
  cv::circle(expected, {500, 300}, 1, cv::Scalar(255, 0, 0), 2, cv::LINE_8);
  EXPECT_EQ(cv::norm(window_.image, expected, cv::NORM_INF), 0.0) << "corner dot";
  EXPECT_EQ(window_.name, "image");

  // Green selection over the selected region's red box.
  ASSERT_TRUE(marker_->EndMark());
  marker_->OnMouse(kLeftButtonDown, 300, 100);
  // The green rectangle with a handle at each corner and edge middle: green
  // squares with a dark outline, and nothing else changed.
  expected = regions.clone();
  cv::rectangle(expected, cv::Rect(200, 50, 200, 100), cv::Scalar(0, 255, 0), 3, cv::LINE_8);
  cv::Mat outsideHandles(expected.size(), CV_8U, cv::Scalar(255));
  for (const cv::Point handle : {cv::Point(200, 50), cv::Point(300, 50), cv::Point(400, 50),
                                 cv::Point(400, 100), cv::Point(400, 150), cv::Point(300, 150),
                                 cv::Point(200, 150), cv::Point(200, 100)}) {
    EXPECT_EQ(window_.image.at<cv::Vec3b>(handle), cv::Vec3b(0, 255, 0)) << handle;
    EXPECT_EQ(window_.image.at<cv::Vec3b>(handle + cv::Point(3, 3)), cv::Vec3b(0, 0, 0)) << handle;
    outsideHandles(cv::Rect(handle - cv::Point(3, 3), cv::Size(7, 7))).setTo(0);
  }
  cv::Mat difference;
  cv::absdiff(window_.image, expected, difference);
  difference.setTo(cv::Scalar::all(0), outsideHandles == 0);
  EXPECT_EQ(cv::norm(difference, cv::NORM_INF), 0.0) << "selection";
  EXPECT_EQ(marker_->SelectedBoxOnSurface(), cv::Rect(200, 50, 200, 100));

  // Red retype rectangle: the same place, in red, over the new label.
  chooser_.script = {15};
  marker_->OnMouse(kMiddleButtonDown, 300, 100);
  expected = Bare();
  cv::rectangle(expected, cv::Rect(200, 50, 200, 100), cv::Scalar(0, 0, 255), 3, cv::LINE_8);
  EXPECT_EQ(cv::norm(window_.image, expected, cv::NORM_INF), 0.0) << "retype";
}

// A selection names the region it was taken from; when the regions were
// changed without the marker meanwhile, it names nothing, and the next
// event is handled as in the idle state.
TEST_F(RegionMarkerTest, AStaleSelectionFallsBackToIdle) {
  // The selected region was erased.
  marker_->OnMouse(kLeftButtonDown, 300, 100);
  document_.EraseRegion(0, 1);
  EXPECT_FALSE(marker_->selection().valid());
  marker_->OnMouse(kLeftButtonDown, 50, 50);
  EXPECT_EQ(marker_->state(), kSelected) << "handled as a click in the idle state";
  EXPECT_EQ(marker_->selection(), (RegionRef{0, 0}));

  // A re-mark pending for a region that moved up into another's place
  // touches nothing.
  Start();
  marker_->OnMouse(kLeftButtonDown, 50, 50);
  marker_->OnMouse(kLeftButtonDown, 450, 250);
  ASSERT_EQ(marker_->state(), kRemarkPending);
  document_.EraseRegion(0, 0);
  chooser_.script = {13};
  const std::string regions = Regions();
  marker_->OnMouse(kLeftButtonDown, 500, 300);
  EXPECT_EQ(chooser_.calls, 0);
  EXPECT_EQ(marker_->state(), kIdle);
  EXPECT_EQ(Regions(), regions);
  EXPECT_EQ(document_.page(0).regions.at(0).regionType, "title");

  // A selection whose region was re-marked meanwhile: a retype does not
  // reach it.
  Start();
  marker_->OnMouse(kLeftButtonDown, 300, 100);
  // Canvas pixels (300, 300) to (400, 400).
  document_.ChangeRegion(0, 1, Region{"caption", "", Corners(600, 675, 800, 900)});
  chooser_.script = {13};
  marker_->OnMouse(kMiddleButtonDown, 350, 350);
  EXPECT_EQ(chooser_.calls, 0);
  EXPECT_EQ(document_.page(0).regions[1].regionType, "caption");
  EXPECT_EQ(marker_->state(), kIdle);
}

// A corner set on one tiling means nothing on another, nor after the
// regions were replaced by a command: the next right click is a first
// corner again. The type chosen last is kept.
TEST_F(RegionMarkerTest, OpeningOrClosingPagesEndsAPendingCorner) {
  const struct {
    const char* what;
    std::function<void()> change;
    int pages;
  } rows[] = {
      {"another page opened",
       [&] { testing::AddPlainPage(document_, "c.jpg", cv::Size(2480, 3508)); }, 3},
      {"the pages closed and opened again",
       [&] {
         document_.Clear();
         AddTwoPages();
       },
       2},
      {"the mark forgotten by a command", [&] { marker_->ForgetMark(); }, 2},
  };
  for (const auto& row : rows) {
    Start();
    chooser_.script = {13};
    marker_->OnMouse(kRightButtonDown, 450, 200);
    marker_->OnMouse(kRightButtonDown, 550, 300);
    marker_->OnMouse(kRightButtonDown, 500, 300);
    ASSERT_EQ(marker_->state(), kNewRegionPending) << row.what;
    const int showsBefore = window_.shows;
    row.change();
    EXPECT_EQ(window_.shows, showsBefore) << row.what << ": nothing drawn by itself";
    chooser_.script = {1};
    chooser_.calls = 0;
    marker_->OnMouse(kRightButtonDown, 40, 30);  // a new first corner, not a second
    EXPECT_EQ(chooser_.calls, 0) << row.what;
    EXPECT_EQ(marker_->state(), kNewRegionPending) << row.what;
    EXPECT_EQ(marker_->firstCorner(), cv::Point(40, 30)) << row.what;
    EXPECT_EQ(marker_->lastRegionType(), 13) << row.what << ": the last type stays";
    marker_->OnMouse(kRightButtonDown, 90, 80);
    ASSERT_EQ(document_.pageCount(), row.pages) << row.what;
    const Region& added = document_.page(0).regions.back();
    EXPECT_EQ(added.regionType, "paragraph") << row.what;
    EXPECT_EQ(RegionOnCanvas(added, 0, row.pages, document_.page(0).image.size()),
              Corners(40, 30, 90, 80))
        << row.what;
    EXPECT_EQ(added.regionID, std::to_string(document_.page(0).regions.size() - 1)) << row.what;
  }
}

TEST_F(RegionMarkerTest, NoSecondEventIsHandledInsideATypeChoice) {
  chooser_.script = {13};
  chooser_.during = [&] {
    marker_->OnMouse(kRightButtonDown, 10, 10);
    marker_->OnMouse(kLeftButtonDown, 50, 50);
  };
  marker_->OnMouse(kRightButtonDown, 500, 300);
  marker_->OnMouse(kRightButtonDown, 550, 350);
  EXPECT_EQ(chooser_.calls, 1);
  EXPECT_EQ(document_.regionCount(), 4u);
  EXPECT_EQ(marker_->state(), kIdle);
}

TEST_F(RegionMarkerTest, ALeftClickOnAnEmptyCanvasShowsNothingNew) {
  Start(/*withRegions=*/false);
  marker_->OnMouse(kLeftButtonDown, 50, 50);
  EXPECT_EQ(marker_->state(), kIdle);
  EXPECT_EQ(window_.shows, 0);
}

TEST_F(RegionMarkerTest, NothingHappensWithoutImages) {
  document_.Clear();
  for (int event : {kLeftButtonDown, kRightButtonDown, kMiddleButtonDown}) {
    marker_->OnMouse(event, 50, 50);
    marker_->OnMouse(event, 60, 60);
  }
  EXPECT_TRUE(marker_->ShowRegions().ok());
  EXPECT_EQ(window_.shows, 0);
  EXPECT_EQ(chooser_.calls, 0);
  EXPECT_EQ(marker_->state(), kIdle);
  EXPECT_FALSE(marker_->Undo()) << "the history went with the pages";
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
