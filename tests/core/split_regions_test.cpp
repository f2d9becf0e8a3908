#include "views/split_regions.h"

#include <gtest/gtest.h>

#include "support/regions.h"
#include "support/temp_dir.h"
#include "model/coordinate_range.h"
#include "views/tiling.h"

namespace veld {
namespace {

using Points = std::vector<cv::Point>;
using testing::GridOfSizes;

Region Box(const std::string& id, Points points) { return Region{"paragraph", id, points}; }

TEST(ScaleCellPoints, FormsTheRatioFirstThenTruncates) {
  const struct {
    cv::Size cell, image;
    Points in, out;
  } cases[] = {
      // 1206 / 600 lies just below 2.01: 100 times it is 200.99999999999997.
      {{600, 800}, {1206, 800}, {{100, 0}}, {{200, 0}}},
      {{600, 400}, {1200, 900}, {{150, 100}, {450, 300}}, {{300, 225}, {900, 675}}},
      {{600, 400}, {800, 1000}, {{60, 100}, {540, 300}}, {{80, 250}, {720, 750}}},
      {{600, 800}, {600, 800}, {{-3, 15}}, {{-3, 15}}},
      {{600, 800}, {1240, 1754}, {}, {}},
      // A loaded point far past its cell, of an image 150 times its cell:
      // it stops at the range of coordinates instead of overflowing.
      {{200, 266}, {30000, 39900}, {{kMaxCoordinate, -kMaxCoordinate}, {-700000, 1000000}},
       {{kMaxCoordinate, -kMaxCoordinate}, {-kMaxCoordinate, kMaxCoordinate}}},
      {{200, 266}, {30000, 39900}, {{kMaxCoordinate / 150, 0}}, {{99999900, 0}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScaleCellPoints(c.in, c.cell, c.image), c.out) << c.image;
  }
}

TEST(SplitRegionsByImage, SendsEachRegionToTheImageOfItsFirstPoint) {
  // Two images: one column, two rows of 600 x 400 cells.
  const ImageGrid grid = GridOfSizes({{1200, 900}, {800, 1000}});
  const struct {
    const char* what;
    Points canvas;
    int image;
    Points expected;
  } cases[] = {
      {"inside image 0", {{150, 100}, {450, 100}, {450, 300}, {150, 300}}, 0,
       {{300, 225}, {900, 225}, {900, 675}, {300, 675}}},
      {"inside image 1", {{60, 500}, {540, 500}, {540, 700}, {60, 700}}, 1,
       {{80, 250}, {720, 250}, {720, 750}, {80, 750}}},
      // Marked boxes are clipped to their page; a loaded region may still
      // reach past it, and then it must not fold back onto the image.
      {"reaching below its cell stays below its image",
       {{100, 350}, {300, 350}, {300, 450}, {100, 450}}, 0,
       {{200, 787}, {600, 787}, {600, 1012}, {200, 1012}}},
      {"reaching left of its cell", {{-30, 500}, {90, 500}}, 1, {{-40, 250}, {120, 250}}},
      {"a single point", {{600 - 1, 400}}, 1, {{798, 0}}},
  };
  for (const auto& c : cases) {
    ImageAnnotation canvas;
    canvas.regions = {Box("7", c.canvas)};
    const auto split = SplitRegionsByImage(canvas, grid);
    ASSERT_EQ(split.size(), 2u) << c.what;
    ASSERT_EQ(split[c.image].regions.size(), 1u) << c.what;
    EXPECT_TRUE(split[1 - c.image].regions.empty()) << c.what;
    EXPECT_EQ(split[c.image].regions[0].regionPoints, c.expected) << c.what;
    EXPECT_EQ(split[c.image].regions[0].regionID, "7") << c.what;
    EXPECT_EQ(split[c.image].regions[0].regionType, "paragraph") << c.what;
  }
}

TEST(SplitRegionsByImage, KeepsCanvasOrderAndIdsAndNamesEveryImage) {
  const ImageGrid grid = GridOfSizes({{1200, 900}, {800, 1000}, {640, 480}});
  ImageAnnotation canvas;
  canvas.regions = {Box("0", {{10, 300}, {20, 310}}),   // image 1
                    Box("1", {{10, 10}, {20, 20}}),     // image 0
                    Box("2", {{30, 400}, {40, 410}})};  // image 1
  const auto split = SplitRegionsByImage(canvas, grid);
  ASSERT_EQ(split.size(), 3u);
  ASSERT_EQ(split[1].regions.size(), 2u);
  EXPECT_EQ(split[1].regions[0].regionID, "0");
  EXPECT_EQ(split[1].regions[1].regionID, "2");
  ASSERT_EQ(split[0].regions.size(), 1u);
  EXPECT_EQ(split[0].regions[0].regionID, "1");
  // An image without regions still has its entry, with its name and size.
  EXPECT_TRUE(split[2].regions.empty());
  EXPECT_EQ(split[2].imageName, "page_2.jpg");
  EXPECT_EQ(split[2].imageWidth, "640");
  EXPECT_EQ(split[2].imageHeight, "480");
}

TEST(SplitRegionsByImage, RegionsThatBelongToNoImageGoNowhere) {
  // Five images: 2 x 3 cells of 300 x 266, the sixth cell is empty.
  const ImageGrid five = GridOfSizes({{300, 266}, {300, 266}, {300, 266}, {300, 266}, {300, 266}});
  ImageAnnotation canvas;
  canvas.regions = {Box("0", {{350, 600}, {400, 700}}),  // first point in the empty cell
                    Box("1", {}),                         // no points
                    Box("2", {{350, 10}, {360, 20}})};    // image 1
  auto split = SplitRegionsByImage(canvas, five);
  ASSERT_EQ(split.size(), 5u);
  size_t total = 0;
  for (const auto& each : split) total += each.regions.size();
  EXPECT_EQ(total, 1u);
  EXPECT_EQ(split[1].regions.at(0).regionID, "2");

  // No images at all: no cells to divide by, and nothing to give regions to.
  EXPECT_TRUE(SplitRegionsByImage(canvas, ImageGrid()).empty());
}

}  // namespace
}  // namespace veld
