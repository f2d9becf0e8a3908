// The COCO set: what it writes of a region that lies partly or wholly outside
// its image, and of an image whose name JSON cannot hold. The text is read
// back with nlohmann-json.
#include "formats/coco_writer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace veld {
namespace {

using Json = nlohmann::json;

ImageAnnotation Image100x50(std::vector<Region> regions, std::string name = "page.jpg") {
  ImageAnnotation annotation;
  annotation.imageName = std::move(name);
  annotation.imageWidth = "100";
  annotation.imageHeight = "50";
  annotation.regions = std::move(regions);
  return annotation;
}

Region Paragraph(std::vector<cv::Point> points) { return Region("paragraph", "0", points); }

std::vector<cv::Point> Box(int x1, int y1, int x2, int y2) {
  return {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
}

// What becomes of a region.
enum Becomes { kAsItStands, kClipped, kOutside };

// Every region on an image of 100 x 50: written as it stands when it lies
// inside (its edges included), as its part inside when it reaches out, and
// left out when nothing of it is inside.
TEST(CocoSet, KeepsEveryRegionInsideItsImage) {
  constexpr int kFar = 100'000'000;
  const struct {
    const char* what;
    std::vector<cv::Point> points;
    Becomes becomes;
    std::vector<long long> bbox;  // of what is written
    double area;
  } cases[] = {
      {"inside, on all four edges", Box(0, 0, 100, 50), kAsItStands, {0, 0, 100, 50}, 5000},
      {"a point on the far corner", {{100, 50}}, kAsItStands, {100, 50, 0, 0}, 0},
      {"past the left and the top", Box(-5, -5, 20, 20), kClipped, {0, 0, 20, 20}, 400},
      {"past the right and the bottom", Box(90, 40, 130, 70), kClipped, {90, 40, 10, 10}, 100},
      {"round the whole image", Box(-10, -10, 200, 200), kClipped, {0, 0, 100, 50}, 5000},
      {"at the far ends of the coordinates",
       Box(-kFar, -kFar, kFar, kFar),
       kClipped,
       {0, 0, 100, 50},
       5000},
      // The edge from (150,10) to (50,40) crosses x = 100 at y = 25.
      {"a triangle with a corner outside",
       {{50, 10}, {150, 10}, {50, 40}},
       kClipped,
       {50, 10, 50, 30},
       1125},
      // The edge from (200,0) to (0,3) crosses x = 100 at y = 1.5, rounded
      // to 2: the ring (0,0) (100,0) (100,2) (0,3).
      {"a crossing between two pixels", {{0, 0}, {200, 0}, {0, 3}}, kClipped, {0, 0, 100, 3}, 250},
      {"a line reaching out", {{50, 25}, {150, 25}}, kClipped, {50, 25, 50, 0}, 0},
      {"wholly to the left", Box(-30, 0, -10, 10), kOutside, {}, 0},
      {"wholly below", Box(10, 60, 20, 70), kOutside, {}, 0},
      {"touching the left edge from outside", Box(-10, 0, 0, 10), kOutside, {}, 0},
      {"touching the far corner from outside", Box(100, 50, 120, 70), kOutside, {}, 0},
      {"a point outside", {{150, 25}}, kOutside, {}, 0},
      {"a line outside", {{-5, 0}, {-5, 40}}, kOutside, {}, 0},
  };
  for (const auto& c : cases) {
    CocoSet set;
    CocoRegionCounts counts;
    ASSERT_TRUE(set.Add(Image100x50({Paragraph(c.points)}), &counts).ok()) << c.what;
    EXPECT_EQ(counts.leftOut, 0) << c.what;
    EXPECT_EQ(counts.clipped, c.becomes == kClipped ? 1 : 0) << c.what;
    EXPECT_EQ(counts.outside, c.becomes == kOutside ? 1 : 0) << c.what;
    const Json coco = Json::parse(set.Text());
    ASSERT_EQ(coco["annotations"].size(), c.becomes == kOutside ? 0u : 1u) << c.what;
    if (c.becomes == kOutside) continue;
    const Json& entry = coco["annotations"][0];
    EXPECT_EQ(entry["bbox"].get<std::vector<long long>>(), c.bbox) << c.what;
    EXPECT_DOUBLE_EQ(entry["area"].get<double>(), c.area) << c.what;
    const std::vector<long long> ring = entry["segmentation"][0].get<std::vector<long long>>();
    if (c.becomes == kAsItStands) {
      std::vector<long long> given;
      for (const cv::Point& p : c.points) given.insert(given.end(), {p.x, p.y});
      EXPECT_EQ(ring, given) << c.what;
    }
    for (std::size_t i = 0; i + 1 < ring.size(); i += 2) {
      EXPECT_TRUE(ring[i] >= 0 && ring[i] <= 100 && ring[i + 1] >= 0 && ring[i + 1] <= 50)
          << c.what << ": point " << ring[i] << "," << ring[i + 1];
    }
  }
}

// The counts of one image add up, and the regions written keep their order.
TEST(CocoSet, CountsWhatBecameOfEachRegionOfAnImage) {
  CocoSet set;
  CocoRegionCounts counts;
  const std::vector<Region> regions = {
      Paragraph(Box(1, 1, 10, 10)),
      Region("separator", "1", Box(1, 1, 10, 10)),  // a kind of its own, id 18
      Paragraph(Box(-5, 1, 10, 10)),
      Region("title", "3", Box(200, 1, 210, 10)),
      Region("caption", "4", {}),
      Region("title", "5", Box(90, 40, 110, 60)),
  };
  ASSERT_TRUE(set.Add(Image100x50(regions), &counts).ok());
  EXPECT_EQ(counts.leftOut, 1);
  EXPECT_EQ(counts.clipped, 2);
  EXPECT_EQ(counts.outside, 1);
  const Json coco = Json::parse(set.Text());
  ASSERT_EQ(coco["annotations"].size(), 4u);
  EXPECT_EQ(coco["annotations"][0]["bbox"], Json({1, 1, 9, 9}));
  EXPECT_EQ(coco["annotations"][1]["bbox"], Json({1, 1, 9, 9}));
  EXPECT_EQ(coco["annotations"][1]["category_id"], 18);
  EXPECT_EQ(coco["annotations"][2]["bbox"], Json({0, 1, 10, 9}));
  EXPECT_EQ(coco["annotations"][3]["bbox"], Json({90, 40, 10, 10}));
  EXPECT_EQ(coco["annotations"][3]["category_id"], 3);
}

// An image name that is not well-formed UTF-8 cannot go into JSON: that one
// image is refused with the place of the first bad byte, and the set stays
// whole for the others. A region type that is not UTF-8 is none of the
// seventeen and is left out.
TEST(CocoSet, RefusesAnImageNameThatIsNotUtf8AndKeepsTheOthers) {
  const struct {
    const char* what;
    std::string name;
    std::string byte;  // of the message; "" for a name that is taken
  } cases[] = {
      {"a Latin-1 byte", "Seite\xfc.jpg", "at its byte 6"},
      {"a stray continuation byte", "\x80page.jpg", "at its byte 1"},
      {"an overlong slash", "a\xc0\xaf.jpg", "at its byte 2"},
      {"a surrogate", "ab\xed\xa0\x80.jpg", "at its byte 3"},
      {"a sequence cut off at the end", "page\xe2\x82", "at its byte 5"},
      {"UTF-8 of two, three and four bytes",
       "Gr\xc3\xbc\xc3\x9f\x65 \xe2\x82\xac \xf0\x9f\x93\x84.jpg", ""},
  };
  CocoSet set;
  std::vector<std::string> taken;
  for (const auto& c : cases) {
    CocoRegionCounts counts{7, 7, 7};
    const Status status = set.Add(Image100x50({Paragraph(Box(1, 1, 5, 5))}, c.name), &counts);
    if (c.byte.empty()) {
      EXPECT_TRUE(status.ok()) << c.what << ": " << status.reason();
      taken.push_back(c.name);
      continue;
    }
    EXPECT_FALSE(status.ok()) << c.what;
    EXPECT_NE(status.reason().find("UTF-8"), std::string::npos) << status.reason();
    EXPECT_NE(status.reason().find(c.byte), std::string::npos) << c.what << ": " << status.reason();
    EXPECT_EQ(counts.leftOut, 7) << c.what << ": the counts are left as they were";
  }
  CocoRegionCounts counts;
  ASSERT_TRUE(
      set.Add(Image100x50({Region("para\xffgraph", "0", Box(1, 1, 5, 5))}, "b.jpg"), &counts).ok());
  EXPECT_EQ(counts.leftOut, 1);
  taken.push_back("b.jpg");

  const Json coco = Json::parse(set.Text());
  ASSERT_EQ(coco["images"].size(), taken.size());
  for (std::size_t i = 0; i < taken.size(); ++i) {
    EXPECT_EQ(coco["images"][i]["file_name"], taken[i]);
    EXPECT_EQ(coco["images"][i]["id"], i + 1);
  }
  EXPECT_EQ(coco["annotations"].size(), 1u);
}

}  // namespace
}  // namespace veld
