/*
 * Checks the arithmetic behind editing a box, on plain rectangles and points, with no window or
 * document. A pointer position gives the part of the box it would take; that part and a movement,
 * or an arrow key and a step, give a new box; and the region's points are then mapped from the old
 * box to the new one. Further checks cover pasted points, which are clipped to the page, and the
 * change from view pixels to image pixels. The tests share only two constants, so they can run in
 * any order.
 */
#include "marking/box_edit.h"

#include <gtest/gtest.h>

namespace veld {
namespace {

// A box from (100, 200) to (300, 260), as BoundingBox gives it.
const cv::Rect kBox(100, 200, 200, 60);
// The last pixel is (999, 799), which is where sides and points stop below.
const cv::Size kPage(1000, 800);

// Eight handles, at the corners and the middles of the sides, each reach 5 pixels both ways: (95,
// 205) still takes the top-left one, while (94, 200) and (106, 200) take none.
TEST(BoxEdit, PartUnderThePointer) {
  const struct {
    cv::Point at;
    BoxPart part;
  } cases[] = {
      {{100, 200}, BoxPart::kTopLeft},     {{104, 195}, BoxPart::kTopLeft},
      {{95, 205}, BoxPart::kTopLeft},      {{300, 200}, BoxPart::kTopRight},
      {{300, 260}, BoxPart::kBottomRight}, {{100, 260}, BoxPart::kBottomLeft},
      {{200, 200}, BoxPart::kTop},         {{205, 197}, BoxPart::kTop},
      {{300, 230}, BoxPart::kRight},       {{200, 260}, BoxPart::kBottom},
      {{100, 230}, BoxPart::kLeft},        {{150, 230}, BoxPart::kInside},
      // The border away from a handle is neither a handle nor inside.
      {{150, 200}, BoxPart::kNone},        {{106, 200}, BoxPart::kNone},
      {{94, 200}, BoxPart::kNone},         {{400, 230}, BoxPart::kNone},
      {{101, 206}, BoxPart::kInside},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BoxPartAt(kBox, c.at), c.part) << c.at;
  }
  // A small box keeps an inside to be taken: its handles reach less far.
  const cv::Rect small(10, 10, 8, 8);
  // The middle is 4 pixels from the nearest handles, so a reach of 5 would leave no inside at all.
  EXPECT_EQ(BoxPartAt(small, {14, 14}), BoxPart::kInside);
  // This point is 2 pixels each way from the corner and from the top and left handles alike; the
  // corner wins.
  EXPECT_EQ(BoxPartAt(small, {12, 12}), BoxPart::kTopLeft);
  EXPECT_EQ(BoxPartAt(small, {14, 10}), BoxPart::kTop);
  EXPECT_TRUE(IsHandle(BoxPart::kLeft));
  EXPECT_FALSE(IsHandle(BoxPart::kInside));
  EXPECT_FALSE(IsHandle(BoxPart::kNone));
}

// The sides are held to the page and at least 2 pixels apart. Dragged by 900, the right side stops
// at 999, for a width of 899; dragged by 400, the left side stops at 298, 2 short of 300. A move
// keeps the size, so the top stops at 739, where 60 more reaches 799. A box already over the edge
// or too thin is not forced back by a drag that would make it worse.
TEST(BoxEdit, DragsResizeAndMoveWithinThePage) {
  const struct {
    const char* what;
    cv::Rect box;
    BoxPart part;
    cv::Point delta;
    cv::Rect expected;
  } cases[] = {
      {"a corner moves two sides", kBox, BoxPart::kBottomRight, {15, -10}, {100, 200, 215, 50}},
      {"the top-left corner", kBox, BoxPart::kTopLeft, {-20, 5}, {80, 205, 220, 55}},
      {"an edge moves one side", kBox, BoxPart::kLeft, {30, 99}, {130, 200, 170, 60}},
      {"the top edge", kBox, BoxPart::kTop, {50, -40}, {100, 160, 200, 100}},
      {"the inside moves the box", kBox, BoxPart::kInside, {-7, 11}, {93, 211, 200, 60}},
      {"nothing taken, nothing changed", kBox, BoxPart::kNone, {50, 50}, kBox},
      {"a side stops at the page's edge", kBox, BoxPart::kRight, {900, 0}, {100, 200, 899, 60}},
      {"the left side stops at 0", kBox, BoxPart::kTopLeft, {-500, -500}, {0, 0, 300, 260}},
      {"a move stops at the edge", kBox, BoxPart::kInside, {-150, 1000}, {0, 739, 200, 60}},
      {"a side stops short of the other", kBox, BoxPart::kLeft, {400, 0}, {298, 200, 2, 60}},
      {"the bottom above the top stops", kBox, BoxPart::kBottom, {0, -100}, {100, 200, 200, 2}},
      {"beyond the page, no farther out", {-10, 5, 50, 50}, BoxPart::kInside, {-5, 0},
       {-10, 5, 50, 50}},
      {"beyond the page, back in", {-10, 5, 50, 50}, BoxPart::kInside, {4, 0}, {-6, 5, 50, 50}},
      {"beyond the page, its side stays out", {-10, 5, 50, 50}, BoxPart::kLeft, {-5, 0},
       {-10, 5, 50, 50}},
      {"a box too thin keeps its side", {10, 10, 1, 40}, BoxPart::kRight, {-1, 0},
       {10, 10, 1, 40}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DraggedBox(c.box, c.part, c.delta, kPage), c.expected) << c.what;
  }
}

// For a grow or a shrink the direction names the side, not the way it moves: left with a shrink of
// 10 takes the left side inward, from 100 to 110. A shrink of 100 at the top stops at 258, 2 above
// the bottom.
TEST(BoxEdit, ArrowKeysMoveGrowAndShrinkOneSide) {
  const cv::Point left(-1, 0), right(1, 0), up(0, -1), down(0, 1);
  const struct {
    cv::Point direction;
    BoxKey key;
    int step;
    cv::Rect expected;
  } cases[] = {
      {left, BoxKey::kMove, 1, {99, 200, 200, 60}},
      {down, BoxKey::kMove, 10, {100, 210, 200, 60}},
      {right, BoxKey::kGrow, 1, {100, 200, 201, 60}},
      {left, BoxKey::kGrow, 3, {97, 200, 203, 60}},
      {up, BoxKey::kGrow, 1, {100, 199, 200, 61}},
      {down, BoxKey::kShrink, 1, {100, 200, 200, 59}},
      {left, BoxKey::kShrink, 10, {110, 200, 190, 60}},
      {up, BoxKey::kShrink, 100, {100, 258, 200, 2}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KeyedBox(kBox, c.direction, c.key, c.step, kPage), c.expected)
        << c.direction << " " << static_cast<int>(c.key);
  }
  // Grown and shrunk on the same side by the same step, the box is as it was.
  const cv::Rect grown = KeyedBox(kBox, right, BoxKey::kGrow, 4, kPage);
  EXPECT_EQ(KeyedBox(grown, right, BoxKey::kShrink, 4, kPage), kBox);
}

// Each point keeps its relative place in the box. In the resize to 100 x 120, (150, 245) is 50 of
// 200 across and 45 of 60 down, which gives 100 + 25 and 200 + 90, so (125, 290).
TEST(BoxEdit, PolygonPointsFollowTheirBox) {
  const std::vector<cv::Point> corners{{100, 200}, {300, 200}, {300, 260}, {100, 260}};
  const std::vector<cv::Point> polygon{{100, 230}, {200, 200}, {300, 260}, {150, 245}};
  const struct {
    const char* what;
    std::vector<cv::Point> points;
    cv::Rect to;
    std::vector<cv::Point> expected;
  } cases[] = {
      {"a box's corners become the new corners", corners, {90, 210, 400, 30},
       {{90, 210}, {490, 210}, {490, 240}, {90, 240}}},
      {"a move moves every point", polygon, {110, 190, 200, 60},
       {{110, 220}, {210, 190}, {310, 250}, {160, 235}}},
      {"a resize scales them in the box", polygon, {100, 200, 100, 120},
       {{100, 260}, {150, 200}, {200, 320}, {125, 290}}},
      {"rounded to the nearest pixel", {{101, 201}}, {100, 200, 300, 90}, {{102, 202}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PointsInBox(c.points, kBox, c.to), c.expected) << c.what;
  }
  // A side of no length maps to the new side.
  EXPECT_EQ(PointsInBox({{5, 7}, {5, 9}}, {5, 7, 0, 2}, {20, 7, 10, 4}),
            (std::vector<cv::Point>{{20, 7}, {20, 11}}));
}

TEST(BoxEdit, PastedPointsStayOnThePage) {
  EXPECT_EQ(PointsOnPage({{10, 10}, {990, 790}}, {0, 0}, kPage),
            (std::vector<cv::Point>{{10, 10}, {990, 790}}));
  // Points are shifted first and then clipped one by one, so the shape may change: the first moves
  // by the full 20, the second only to the last pixel.
  EXPECT_EQ(PointsOnPage({{10, 10}, {990, 790}}, {20, 20}, kPage),
            (std::vector<cv::Point>{{30, 30}, {999, 799}}));
  EXPECT_EQ(PointsOnPage({{-4, 5}, {1200, 900}}, {0, 0}, {600, 400}),
            (std::vector<cv::Point>{{0, 5}, {599, 399}}));
}

// Results are whole image pixels, rounded: -3 at 2.5 is -7.5 and gives -8, and 7 at 0.5 is 3.5 and
// gives 4. A nudge is never less than 1, or a key would do nothing when zoomed in.
TEST(BoxEdit, ViewPixelsInImagePixels) {
  EXPECT_EQ(NudgeStep(0.25), 1);  // zoomed in: one image pixel at the least
  EXPECT_EQ(NudgeStep(1.0), 1);
  EXPECT_EQ(NudgeStep(2.6), 3);
  EXPECT_EQ(ImageDelta({10, -3}, {2.0, 2.5}), cv::Point(20, -8));
  EXPECT_EQ(ImageDelta({7, 7}, {0.5, 0.125}), cv::Point(4, 1));
}

}  // namespace
}  // namespace veld
