/*
 * Checks how a number of images is laid out as a grid of equal cells on a canvas of at most 600 x
 * 800 pixels. A table of image counts pins the exact numbers, one test for each row, and a loop
 * over 1 to 400 images checks the rules that hold between them. Two more tests cover where a cell
 * starts and what a count of zero or less gives.
 */
#include "views/grid_layout.h"

#include <gtest/gtest.h>

namespace veld {
namespace {

// The canvas sizes are the cells' sum, not the full area: three rows of 800 / 3 = 266 whole pixels
// give a height of 798.
struct LayoutRow {
  int n;
  int columns, rows;
  int cellWidth, cellHeight;
  int canvasWidth, canvasHeight;
  int emptyCells;
};

class GridLayoutTable : public ::testing::TestWithParam<LayoutRow> {};

TEST_P(GridLayoutTable, MatchesTheLayoutRule) {
  const LayoutRow& row = GetParam();
  const GridLayout layout = ComputeGridLayout(row.n);
  EXPECT_EQ(layout.columns, row.columns);
  EXPECT_EQ(layout.rows, row.rows);
  EXPECT_EQ(layout.cellWidth, row.cellWidth);
  EXPECT_EQ(layout.cellHeight, row.cellHeight);
  EXPECT_EQ(layout.canvasWidth(), row.canvasWidth);
  EXPECT_EQ(layout.canvasHeight(), row.canvasHeight);
  EXPECT_EQ(layout.cellCount() - row.n, row.emptyCells);
}

// The rows fit columns = the whole part of the square root of n, and as many rows as n then needs.
// For n = 7 that is 2 columns and 4 rows, cells of 600 / 2 = 300 by 800 / 4 = 200, and 8 - 7 = 1
// empty cell.
INSTANTIATE_TEST_SUITE_P(
    ImageCounts, GridLayoutTable,
    ::testing::Values(LayoutRow{1, 1, 1, 600, 800, 600, 800, 0},
                      LayoutRow{2, 1, 2, 600, 400, 600, 800, 0},
                      LayoutRow{3, 1, 3, 600, 266, 600, 798, 0},
                      LayoutRow{4, 2, 2, 300, 400, 600, 800, 0},
                      LayoutRow{5, 2, 3, 300, 266, 600, 798, 1},
                      LayoutRow{6, 2, 3, 300, 266, 600, 798, 0},
                      LayoutRow{7, 2, 4, 300, 200, 600, 800, 1},
                      LayoutRow{8, 2, 4, 300, 200, 600, 800, 0},
                      LayoutRow{9, 3, 3, 200, 266, 600, 798, 0},
                      LayoutRow{10, 3, 4, 200, 200, 600, 800, 2},
                      LayoutRow{16, 4, 4, 150, 200, 600, 800, 0},
                      LayoutRow{17, 4, 5, 150, 160, 600, 800, 3}),
    [](const ::testing::TestParamInfo<LayoutRow>& info) {
      // Names each test by its count, as in "n7"; GoogleTest needs these names unique, so a count
      // can stand in the table only once.
      return "n" + std::to_string(info.param.n);
    });

TEST(GridLayout, FillsRowsLeftToRightThenTopToBottom) {
  // Six images: image 5 is in column 1 of row 2, its cell starts at (300, 532).
  const GridLayout layout = ComputeGridLayout(6);
  // Indexes start at 0: with 2 columns, 5 = 2 * 2 + 1 is row 2, column 1, at x 1 * 300 and y 2 *
  // 266.
  EXPECT_EQ(layout.ColumnOf(5), 1);
  EXPECT_EQ(layout.RowOf(5), 2);
  EXPECT_EQ(layout.CellOrigin(5), cv::Point(300, 532));
  EXPECT_EQ(layout.CellOrigin(2), cv::Point(0, 266));
}

TEST(GridLayout, NoImagesGiveNoCellsInsteadOfDividingByZero) {
  for (int n : {0, -1}) {
    const GridLayout layout = ComputeGridLayout(n);
    EXPECT_EQ(layout.columns, 0);
    EXPECT_EQ(layout.rows, 0);
    EXPECT_EQ(layout.cellCount(), 0);
  }
}

TEST(GridLayout, NeverMoreColumnsThanRowsAndNeverLargerThanTheCanvasArea) {
  for (int n = 1; n <= 400; ++n) {
    const GridLayout layout = ComputeGridLayout(n);
    EXPECT_LE(layout.columns, layout.rows) << n;
    EXPECT_GE(layout.cellCount(), n) << n;
    // With the check above, this pins the row count: enough cells for n, yet fewer spare ones than
    // a whole row holds.
    EXPECT_LT(layout.cellCount() - n, layout.columns) << n;  // no empty row
    EXPECT_LE(layout.canvasWidth(), 600) << n;
    EXPECT_LE(layout.canvasHeight(), 800) << n;
  }
}

}  // namespace
}  // namespace veld
