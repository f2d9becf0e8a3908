// A job too large to tile readably, shown in sheets of pages: which pages a
// sheet holds, marks on a later sheet, and the way back from the page view.
#include <gtest/gtest.h>

#include "marking/click_state.h"
#include "marking/region_marker.h"
#include "support/fakes.h"
#include "support/temp_dir.h"
#include "views/canvas_view.h"
#include "views/grid_layout.h"

namespace veld {
namespace {

// Sheets are numbered from zero, and a sheet starts at its number times 16. A number out of range
// is brought to the nearest sheet: for 40 pages, 7 gives the last sheet and -1 the first. The last
// sheet keeps the 16-cell layout though it holds fewer pages: 200 pages on sheet 12 start at 192,
// with 8 left.
TEST(Sheet, HoldsSixteenPagesInOneLayoutAndTheRestOnTheLast) {
  const struct {
    int pages, sheet;
    CanvasPages expected;
  } rows[] = {
      {16, 0, {0, 16, 16}},  {40, 0, {0, 16, 16}},  {40, 1, {16, 16, 16}},
      {40, 2, {32, 16, 8}},  {40, 7, {32, 16, 8}},  {40, -1, {0, 16, 16}},
      {200, 12, {192, 16, 8}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Sheet(row.pages, row.sheet), row.expected) << row.pages << " " << row.sheet;
  }
  EXPECT_EQ(SheetCount(16), 1);
  // Rounds up: one page over a full sheet opens another.
  EXPECT_EQ(SheetCount(17), 2);
  EXPECT_EQ(SheetCount(200), 13);
}

class CanvasSheets : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int k = 0; k < 40; ++k) {
      // Names count from one and page indexes from zero, so index 16 is p17.jpg.
      const std::string name = "p" + std::to_string(k + 1) + ".jpg";
      document_.AddPage(PageImage{name, name, testing::MakePage(300, 400, cv::Scalar(k, 0, 0))});
    }
    // Built only once the document has its 40 pages. Being declared last, the marker is also
    // destroyed before the objects it was given.
    marker_.emplace(document_, chooser_, retype_, window_);
    marker_->SetSheets(true);
    marker_->SetTitleOptions(TitleOptions{true, ""});
    ASSERT_TRUE(marker_->ShowRegions().ok());
  }

  Document document_;
  testing::ScriptedChooser chooser_;
  testing::AnsweringRetypeQuestion retype_;
  testing::RecordingWindow window_;
  std::optional<RegionMarker> marker_;
};

TEST_F(CanvasSheets, AMarkOnALaterSheetGoesOnItsPageAndStaysOnItsSheet) {
  EXPECT_EQ(marker_->ShownPages(), (CanvasPages{0, 16, 16}));
  EXPECT_NE(window_.title.find("40 pages - 0 regions - sheet 1 of 3"), std::string::npos)
      << window_.title;
  ASSERT_TRUE(marker_->TurnPage(RegionMarker::PageTurn::kNext));
  EXPECT_EQ(marker_->ShownPages().first, 16);
  EXPECT_NE(window_.title.find("sheet 2 of 3"), std::string::npos) << window_.title;
  EXPECT_EQ(marker_->canvasGrid().imageNames.front(), "p17.jpg");

  // A box in the second cell of the second sheet: on page 18.
  const GridLayout layout = ComputeGridLayout(kSheetPages);
  // Cell 1 on the sheet that starts at page 16 is index 17, named p18.jpg. The two right clicks
  // below set opposite corners of the box.
  const cv::Point cell = layout.CellOrigin(1);
  chooser_.script = {1};
  marker_->OnMouse(kRightButtonDown, cell.x + 10, cell.y + 10);
  marker_->OnMouse(kRightButtonDown, cell.x + 100, cell.y + 150);
  ASSERT_EQ(document_.page(17).regions.size(), 1u);
  EXPECT_EQ(document_.regionCount(), 1);
  ASSERT_EQ(marker_->canvasRegions().refs.size(), 1u);
  EXPECT_EQ(marker_->canvasRegions().refs[0].page, 17);
  EXPECT_EQ(marker_->canvasRegions().annotation.regions[0].regionPoints.front(),
            cell + cv::Point(10, 10))
      << "drawn where it was marked";

  // The first sheet shows none of it; the last has empty cells, on no page.
  ASSERT_TRUE(marker_->TurnPage(RegionMarker::PageTurn::kFirst));
  EXPECT_TRUE(marker_->canvasRegions().refs.empty());
  ASSERT_TRUE(marker_->TurnPage(RegionMarker::PageTurn::kLast));
  EXPECT_EQ(marker_->ShownPages(), (CanvasPages{32, 16, 8}));
  EXPECT_FALSE(marker_->TurnPage(RegionMarker::PageTurn::kNext)) << "no sheet after the last";
  // Pages 32 to 39 fill cells 0 to 7 of the last sheet, so cell 12 has no page under it, while
  // cell 7 is 32 + 7 = 39.
  const cv::Point empty = layout.CellOrigin(12) + cv::Point(20, 20);
  marker_->OnMouse(kMouseMove, empty.x, empty.y);
  EXPECT_EQ(marker_->PageUnderPointer(), -1);
  const cv::Point last = layout.CellOrigin(7) + cv::Point(20, 20);
  marker_->OnMouse(kMouseMove, last.x, last.y);
  EXPECT_EQ(marker_->PageUnderPointer(), 39);
}

TEST_F(CanvasSheets, LeavingThePageViewShowsTheSheetOfThePageLastSeen) {
  ASSERT_TRUE(marker_->EnterPageView(3, cv::Size(600, 800)));
  // In the page view a turn moves by page, not by sheet: this goes to page 39, whose sheet starts
  // at 32, not back to the one the view was entered from.
  ASSERT_TRUE(marker_->TurnPage(RegionMarker::PageTurn::kLast));
  ASSERT_TRUE(marker_->LeavePageView());
  EXPECT_EQ(marker_->ShownPages().first, 32);
}

TEST_F(CanvasSheets, AreNotUsedForAJobThatTilesReadably) {
  Document few;
  // Sixteen pages are the most that fit one sheet, so turning sheets on changes nothing and there
  // is nowhere to turn to.
  for (int k = 0; k < 16; ++k) {
    few.AddPage(PageImage{"a", "a", testing::MakePage(30, 40, cv::Scalar(0, 0, 0))});
  }
  RegionMarker marker(few, chooser_, retype_, window_);
  marker.SetSheets(true);
  EXPECT_EQ(marker.ShownPages(), AllPages(16));
  EXPECT_FALSE(marker.TurnPage(RegionMarker::PageTurn::kNext));
}

}  // namespace
}  // namespace veld
