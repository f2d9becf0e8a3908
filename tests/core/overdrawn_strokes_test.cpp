/*
 * Checks that leaving out strokes which later ones paint over does not change a single pixel.
 * NeededStrokes gives flags per region for its box and its label; the tests draw just the flagged
 * strokes and compare the picture with DrawRegions, which serves as the reference. Seeded random
 * boxes supply the dense piles. The last test goes through RegionMarker instead, changing one
 * document step by step and comparing the recorded window with a drawing made from scratch.
 */
#include "views/overdrawn_strokes.h"

#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "marking/region_marker.h"
#include "support/document_views.h"
#include "support/fakes.h"
#include "support/temp_dir.h"
#include "views/canvas_view.h"
#include "views/draw_regions.h"
#include "views/drawn_canvas_cache.h"
#include "views/tiling.h"

namespace veld {
namespace {

// The infinity norm is the largest difference in any channel of any pixel, so 0 means identical
// pictures; an average could hide one wrong pixel.
double Difference(const cv::Mat& a, const cv::Mat& b) { return cv::norm(a, b, cv::NORM_INF); }

// The corners run clockwise from the top left: 10, 10, 200, 100 ends at (210, 110). A zero width
// or height still gives four points, some of them equal.
Region Box(const std::string& type, int x, int y, int w, int h) {
  return Region{type, "0", {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}};
}

// These are the texts the labels are drawn from, so they vary in length and include an empty one,
// blanks alone, a line break and a letter outside ASCII.
const char* const kTypes[] = {"paragraph", "title", "table", "", "caption", "x",
                              "page-number", "Überschrift", "a\nb", "   "};

// `count` boxes from `seed` within `spread` pixels of a canvas of `size`
// (and as far off it), of up to `largest` pixels a side, some flat, some of
// one point.
std::vector<Region> RandomBoxes(int count, unsigned seed, cv::Size size, int spread, int largest) {
  // The standard fixes the sequence of mt19937 but not that of its distributions, so the plain
  // remainders below give the same boxes with each library. Adding or reordering a draw changes
  // all the boxes after it.
  std::mt19937 random(seed);
  std::vector<Region> regions;
  for (int i = 0; i < count; ++i) {
    // With a width of 600 and a spread of 60 this is a remainder of 720 less 60, so x runs from
    // -60 to 659.
    const int x = static_cast<int>(random() % (size.width + 2 * spread)) - spread;
    const int y = static_cast<int>(random() % (size.height + 2 * spread)) - spread;
    int w = static_cast<int>(random() % largest), h = static_cast<int>(random() % largest);
    // Set after the draws, so the sequence stays the same. Index 0 is divisible by both 13 and 17
    // and becomes a single point, as does 221.
    if (i % 13 == 0) w = 0;
    if (i % 17 == 0) h = 0;
    regions.push_back(Box(kTypes[random() % std::size(kTypes)], x, y, w, h));
  }
  return regions;
}

// Draws the strokes NeededStrokes keeps, in order, over `canvas`.
cv::Mat DrawnNeeded(const cv::Mat& canvas, const std::vector<Region>& regions) {
  // Assigning a cv::Mat would share its pixels; the clone keeps the strokes off the canvas that
  // the reference drawing and the next case start from.
  cv::Mat picture = canvas.clone();
  const std::vector<std::uint8_t> needed = NeededStrokes(picture.size(), regions);
  for (std::size_t i = 0; i < regions.size(); ++i) {
    cv::Rect box;
    // A region without points has no box and draws nothing, but it still has its entry in the
    // flags, so the index moves on with the regions.
    if (!BoundingBox(regions[i].regionPoints, &box)) continue;
    // Box first, then label, region by region: what is drawn later covers what is below it, so
    // another order would give other pixels even with the right flags.
    if ((needed[i] & kBoxStroke) != 0) DrawRegionBox(picture, box);
    if ((needed[i] & kLabelStroke) != 0) DrawRegionLabel(picture, box, regions[i].regionType);
  }
  return picture;
}

// Whatever the regions, the strokes kept give the pixels of drawing them
// all: dense piles, lines and labels cut by the canvas's edges, regions far
// off it, repeated and flat boxes.
TEST(NeededStrokes, GiveThePixelsOfDrawingEveryRegion) {
  const cv::Size size(600, 800);
  const cv::Mat canvas = testing::MakePage(size.width, size.height, cv::Scalar(190, 200, 210));
  const struct {
    const char* what;
    std::vector<Region> regions;
  } cases[] = {
      {"none", {}},
      {"one", {Box("paragraph", 10, 10, 200, 100)}},
      {"the same box twice, and a third type over it",
       {Box("title", 50, 50, 100, 100), Box("title", 50, 50, 100, 100),
        Box("table", 50, 50, 100, 100)}},
      {"a box drawn over by a wider one's lines only in part",
       {Box("x", 100, 100, 50, 50), Box("y", 98, 98, 54, 54)}},
      {"a dense pile, inside the canvas", RandomBoxes(20000, 1, size, 0, 400)},
      {"a dense pile of small boxes", RandomBoxes(30000, 2, size, 0, 40)},
      {"a pile over the canvas's edges", RandomBoxes(20000, 3, size, 60, 300)},
      {"boxes up to far off the canvas", RandomBoxes(3000, 4, size, 6000, 9000)},
      {"labels along every edge",
       [&] {
         std::vector<Region> regions;
         // Steps of 7 pixels shift the boxes along the edges, so the labels are cut at many
         // different places.
         for (int x = -40; x < size.width + 10; x += 7) {
           regions.push_back(Box("page-number", x, -20, 30, 30));
           regions.push_back(Box("caption", x, size.height - 18, 30, 30));
         }
         for (int y = -40; y < size.height + 10; y += 7) {
           // These boxes end at x = -30, wholly left of the canvas, so only a label could reach
           // into it.
           regions.push_back(Box("Überschrift", -60, y, 30, 30));
           regions.push_back(Box("table", size.width - 20, y, 30, 30));
         }
         return regions;
       }()},
      {"a region without points among others",
       {Box("a", 0, 0, 600, 800), Region{"b", "1", {}}, Box("c", 0, 0, 600, 800)}},
  };
  for (const auto& c : cases) {
    ImageGrid grid;
    grid.canvas = canvas;
    const ImageAnnotation annotation{"temp", c.regions, "1", "1"};
    EXPECT_EQ(Difference(DrawnNeeded(canvas, c.regions), DrawRegions(grid, annotation)), 0.0)
        << c.what;
  }
}

// The point of it: on a canvas painted over many times, most strokes are
// left out; with few regions, none.
TEST(NeededStrokes, LeaveOutMostOfADensePileAndNothingOfAFewBoxes) {
  const cv::Size size(600, 800);
  const auto count = [&](const std::vector<Region>& regions) {
    std::size_t kept = 0;
    for (std::uint8_t strokes : NeededStrokes(size, regions)) {
      // A region adds up to two here, one per stroke, so the 50000 boxes below have 100000 strokes
      // and fewer than 10000 may be kept.
      kept += ((strokes & kBoxStroke) != 0) + ((strokes & kLabelStroke) != 0);
    }
    return kept;
  };
  const std::vector<Region> pile = RandomBoxes(50000, 5, size, 0, 300);
  EXPECT_LT(count(pile), pile.size() / 5) << "of " << 2 * pile.size() << " strokes";
  // The two boxes lie far apart, so neither covers the other and both strokes of each must stay.
  const std::vector<Region> few = {Box("title", 10, 10, 100, 50), Box("table", 300, 300, 100, 50)};
  EXPECT_EQ(count(few), 4u);
}

// Only the regions from `from` are judged, against each other alone.
TEST(NeededStrokes, JudgeTheRegionsFromTheFirstGiven) {
  const cv::Size size(300, 300);
  const std::vector<Region> regions = RandomBoxes(5000, 9, size, 0, 200);
  for (std::size_t from : {std::size_t{0}, std::size_t{1}, std::size_t{4000}, regions.size()}) {
    const std::vector<Region> tail(regions.begin() + from, regions.end());
    // The result starts at the region `from`: its entry 0 belongs to regions[from], and a `from`
    // equal to the size gives an empty result.
    EXPECT_EQ(NeededStrokes(size, regions, from), NeededStrokes(size, tail)) << from;
  }
  // One past the size cannot be tried in the loop, where the iterator for the tail would be
  // invalid.
  EXPECT_TRUE(NeededStrokes(size, regions, regions.size() + 1).empty());
}

// Judged for a part of the canvas alone, the strokes kept give that part's
// pixels, and leave out more than judged for the whole.
TEST(NeededStrokes, JudgedForAPartGiveThePixelsOfThatPart) {
  const cv::Size size(600, 800);
  const cv::Mat canvas = testing::MakePage(size.width, size.height, cv::Scalar(90, 200, 160));
  const std::vector<Region> regions = RandomBoxes(8000, 10, size, 40, 350);
  std::vector<std::size_t> all(regions.size());
  // The list names the regions to judge by index. It holds all of them in order, so needed[i]
  // belongs to regions[i].
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  ImageGrid grid;
  grid.canvas = canvas;
  const cv::Mat full = DrawRegions(grid, ImageAnnotation{"temp", regions, "1", "1"});
  const auto kept = [](const std::vector<std::uint8_t>& needed) {
    std::size_t count = 0;
    // Counts regions with at least one stroke left, not single strokes.
    for (std::uint8_t strokes : needed) count += strokes != kNoStroke;
    return count;
  };
  for (const cv::Rect part : {cv::Rect(100, 200, 150, 90), cv::Rect(0, 0, 7, 800),
                              cv::Rect(580, 780, 40, 40), cv::Rect(300, 300, 1, 1)}) {
    const std::vector<std::uint8_t> needed = NeededStrokes(size, regions, all, part);
    cv::Mat picture = canvas.clone();
    for (std::size_t i = 0; i < regions.size(); ++i) {
      cv::Rect box;
      if (!BoundingBox(regions[i].regionPoints, &box)) continue;
      if ((needed[i] & kBoxStroke) != 0) DrawRegionBox(picture, box);
      if ((needed[i] & kLabelStroke) != 0) DrawRegionLabel(picture, box, regions[i].regionType);
    }
    // The third part reaches past the corner and is cut to 20 by 20 pixels, as cv::Mat refuses a
    // rectangle beyond its edges. Pixels outside the part are not compared, since strokes that
    // matter only there may be missing.
    const cv::Rect inside = part & cv::Rect(cv::Point(), size);
    EXPECT_EQ(Difference(picture(inside), full(inside)), 0.0) << part;
    EXPECT_LT(kept(needed), kept(NeededStrokes(size, regions, all))) << part;
  }
}

class NoChoice : public TypeChooser {
 public:
  // The steps change the document directly rather than marking through the window, so an empty
  // choice will do.
  TypeChoice ChooseType() override { return {}; }
};
class AnyRetype : public RetypeQuestion {
 public:
  bool MayRetype(const Region&, const std::string&) override { return true; }
};

// Through the marker, which keeps the drawn canvas between redraws: after
// each kind of change to a document of a dense pile of regions, what the
// window shows is a full drawing of the regions the document holds.
TEST(NeededStrokes, TheMarkerShowsAFullDrawingAfterEveryChangeToADensePile) {
  Document document;
  document.AddPage(PageImage{"a.jpg", "a.jpg", testing::MakePage(1200, 1600, cv::Scalar(0, 90, 200))});
  std::vector<Region> pile = RandomBoxes(6000, 6, cv::Size(1200, 1600), 30, 700);
  document.LoadRegions(0, pile, AnnotationFile(), "");
  NoChoice chooser;
  AnyRetype retype;
  testing::RecordingWindow window;
  // Declared last, so it is destroyed before the document it reads and the window it draws to.
  RegionMarker marker(document, chooser, retype, window);
  // The steps run in order on the same document and marker, so each starts from the state the one
  // before left. A step put in between changes what the later undo and redo steps act on.
  const struct {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"loaded", [] {}},
      {"one added on top", [&] { document.AddRegion(0, Box("title", 400, 400, 300, 200)); }},
      {"a buried one re-marked",
       [&] { document.ChangeRegion(0, 10, Box("table", 100, 100, 900, 1200)); }},
      {"the top one retyped", [&] { document.RetypeRegion(0, document.page(0).regions.size() - 1, "caption"); }},
      {"a buried one erased", [&] { document.EraseRegion(0, 3); }},
      {"a buried one re-marked to reach far off the page",
       [&] { document.ChangeRegion(0, 20, Box("table", -90000, 700, 180000, 90000)); }},
      {"a buried one re-marked over the page's corner",
       [&] { document.ChangeRegion(0, 30, Box("caption", 1150, 1550, 300, 300)); }},
      {"a buried one moved to the top",
       [&] { document.MoveRegion(0, 40, 0, document.page(0).regions[40]); }},
      {"undone", [&] { document.Undo(); }},
      {"undone twice more", [&] {
         document.Undo();
         document.Undo();
       }},
      {"redone", [&] { document.Redo(); }},
      {"many added at once",
       [&] { document.AddRegions(0, RandomBoxes(2000, 7, cv::Size(1200, 1600), 0, 300)); }},
      {"a second page opened: the canvas tiled anew",
       [&] { document.AddPage(PageImage{"b.jpg", "b.jpg", testing::MakePage(800, 1000, cv::Scalar(200, 0, 0))}); }},
      {"regions loaded onto it",
       [&] { document.LoadRegions(1, RandomBoxes(3000, 8, cv::Size(800, 1000), 0, 500), AnnotationFile(), ""); }},
      {"the page view of the first page and back",
       [&] {
         // Both calls come before the redraw, so the picture compared is the tiled canvas again,
         // not the page view.
         marker.EnterPageView(0, cv::Size(600, 800));
         marker.LeavePageView();
       }},
      {"the load undone", [&] { document.Undo(); }},
  };
  for (const auto& step : steps) {
    step.change();
    marker.ShowRegions();
    // Built anew from the document after each step, so it shares nothing with what the marker
    // keeps and shows up any stale pixels there.
    const cv::Mat full = DrawRegions(testing::GridOf(document), testing::CanvasAnnotationOf(document));
    // The sizes must agree before the pictures can be compared, as cv::norm throws on different
    // ones.
    ASSERT_EQ(window.image.size(), full.size()) << step.what;
    EXPECT_EQ(Difference(window.image, full), 0.0) << step.what;
  }
}

}  // namespace
}  // namespace veld
