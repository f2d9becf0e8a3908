/*
 * Holds DrawnCanvasCache to the result of DrawRegions, which draws everything afresh and serves as
 * the reference. One cache is carried through a chain of changes to the grid and the annotation,
 * and after each its picture must equal the full redraw. The other tests check that the caller may
 * overwrite a returned picture without harm to the next one, and that an empty canvas gives an
 * empty image before and after real drawing.
 */
#include "views/drawn_canvas_cache.h"

#include <functional>

#include <gtest/gtest.h>

#include "views/draw_regions.h"
#include "support/temp_dir.h"
#include "views/tiling.h"

namespace veld {
namespace {

double Difference(const cv::Mat& a, const cv::Mat& b) { return cv::norm(a, b, cv::NORM_INF); }

// With w and h both 0 the four corners fall on one point, which is how the one-point region below
// is made.
Region Box(const std::string& type, int x, int y, int w, int h) {
  return Region{type, "0", {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}};
}

// Pages differ in width and shade, 640 and 180 for the first, 650 and 200 for the second, so a
// canvas kept from another grid cannot pass for the right one.
ImageGrid GridOf(int pages) {
  ImageGrid grid;
  for (int k = 0; k < pages; ++k) {
    grid = AppendImage(grid.images, grid.imageNames,
                       testing::MakePage(640 + 10 * k, 900, cv::Scalar(180 + 20 * k, 200, 220)),
                       "p" + std::to_string(k) + ".jpg");
  }
  return grid;
}

// Each step changes the grid or the regions the way an edit, a load or an
// open would; after every step, the cache must give the pixels of a full
// redraw. Overlapping boxes make any region drawn in the wrong order or left
// standing show.
TEST(DrawnCanvasCache, GivesThePixelsOfAFullRedrawAfterEveryKindOfChange) {
  ImageGrid grid = GridOf(1);
  ImageAnnotation annotation;
  DrawnCanvasCache cache;
  // The steps build on each other and run in order against the same captured grid, annotation and
  // cache, so moving or removing one changes what later ones start from. Steps that index
  // regions[1] need at least two regions by then. The row with other points keeps the box: (160,
  // 130) with size 90 x 60 ends at (250, 190), the two corners given.
  const struct {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"no regions", [] {}},
      {"one added", [&] { annotation.regions.push_back(Box("paragraph", 100, 100, 200, 150)); }},
      {"two more added, overlapping",
       [&] {
         annotation.regions.push_back(Box("title", 150, 120, 200, 100));
         annotation.regions.push_back(Box("table", 50, 90, 400, 300));
       }},
      {"nothing changed", [] {}},
      {"the id changed only (not drawn)", [&] { annotation.regions[1].regionID = "7"; }},
      {"the middle one retyped", [&] { annotation.regions[1].regionType = "chem"; }},
      {"the middle one re-marked", [&] { annotation.regions[1] = Box("chem", 160, 130, 90, 60); }},
      {"the same box by other points",
       [&] { annotation.regions[1].regionPoints = {{250, 190}, {160, 130}}; }},
      {"the last one erased", [&] { annotation.regions.pop_back(); }},
      {"the first one erased", [&] { annotation.regions.erase(annotation.regions.begin()); }},
      {"a region without points added", [&] { annotation.regions.push_back(Region{"x", "2", {}}); }},
      {"that one retyped (draws nothing either way)",
       [&] { annotation.regions.back().regionType = "maths"; }},
      {"one with an empty type added", [&] { annotation.regions.push_back(Box("", 10, 10, 80, 40)); }},
      {"a one-point region added", [&] { annotation.regions.push_back(Box("music", 300, 300, 0, 0)); }},
      {"the same regions again, in a new list",
       [&] { annotation = ImageAnnotation{annotation.imageName, annotation.regions, "1", "1"}; }},
      {"all replaced, as a load does",
       [&] { annotation.regions = {Box("image", 20, 500, 300, 200), Box("graphic", 0, 0, 9, 9)}; }},
      {"an image opened: a new canvas", [&] { grid = GridOf(2); }},
      {"the same canvas, shared by a copy of the grid", [&] { grid = ImageGrid(grid); }},
      {"a region added on the new canvas",
       [&] { annotation.regions.push_back(Box("caption", 40, 420, 200, 300)); }},
      {"all regions dropped", [&] { annotation.regions.clear(); }},
  };
  for (const auto& step : steps) {
    step.change();
    const cv::Mat cached = cache.Draw(grid, annotation);
    const cv::Mat full = DrawRegions(grid, annotation);
    // Fatal, because cv::norm in the next check would throw on pictures of different sizes.
    ASSERT_EQ(cached.size(), full.size()) << step.what;
    EXPECT_EQ(Difference(cached, full), 0.0) << step.what;
    // Matters most when there are no regions: the picture then equals the bare canvas, and handing
    // out the canvas itself would pass the pixel check.
    EXPECT_NE(cached.data, grid.canvas.data) << step.what << ": a picture of its own";
  }
}

TEST(DrawnCanvasCache, WhatItGivesIsTheCallersOwn) {
  const ImageGrid grid = GridOf(1);
  ImageAnnotation annotation;
  annotation.regions = {Box("paragraph", 100, 100, 200, 150)};
  DrawnCanvasCache cache;
  cv::Mat first = cache.Draw(grid, annotation);
  // setTo writes into the existing pixels. If the cache still shared them, the next Draw would
  // come back green.
  first.setTo(cv::Scalar(0, 255, 0));  // a marker drawn over all of it
  EXPECT_EQ(Difference(cache.Draw(grid, annotation), DrawRegions(grid, annotation)), 0.0);
  // Building the grid again gives a fresh canvas to compare with, which the marker cannot have
  // reached.
  EXPECT_EQ(Difference(grid.canvas, GridOf(1).canvas), 0.0) << "the canvas stays bare";
}

TEST(DrawnCanvasCache, AnEmptyCanvasGivesAnEmptyImage) {
  ImageAnnotation annotation;
  annotation.regions = {Box("table", 1, 1, 5, 5)};
  DrawnCanvasCache cache;
  // An empty canvas comes first, then a real one, then an empty one again: the first must not
  // spoil the drawing that follows, and the last must not bring back the kept picture.
  EXPECT_TRUE(cache.Draw(ImageGrid(), annotation).empty());
  const ImageGrid grid = GridOf(1);
  EXPECT_EQ(Difference(cache.Draw(grid, annotation), DrawRegions(grid, annotation)), 0.0);
  EXPECT_TRUE(cache.Draw(ImageGrid(), annotation).empty()) << "after a picture was kept";
}

}  // namespace
}  // namespace veld
