/*
 * Checks the conversions that turn regions into save records, all on values in memory with no file
 * touched. One derives a region's class from its type name, one builds the XML record of an image
 * and fills in that class for each region, and one gives regions new IDs by position. The tests
 * call them separately, so the XML record is checked with IDs that were never renumbered.
 */
#include "formats/save_records.h"

#include <gtest/gtest.h>

namespace veld {
namespace {

TEST(ClassifyRegion, DerivesTheClassFromTheWholeTypeNameExactly) {
  const struct {
    std::string type;
    std::string regionClass;
  } cases[] = {
      {"paragraph", "textRegion"},   {"pageheader", "textRegion"},
      {"title", "textRegion"},       {"subtitle", "textRegion"},
      {"pagefooter", "textRegion"},  {"footnote", "textRegion"},
      {"pagenumber", "textRegion"},  {"textonmargin", "textRegion"},
      {"caption", "textRegion"},     {"image", "imageRegion"},
      {"linedrawing", "imageRegion"}, {"graphic", "imageRegion"},
      {"table", "otherRegion"},      {"chart", "otherRegion"},
      {"maths", "otherRegion"},      {"music", "otherRegion"},
      {"chem", "otherRegion"},       {"separator", "otherRegion"},
      // Near misses: case, blanks, plural, prefix, and the fallbacks.
      {"Paragraph", "unknown"},      {"paragraph ", "unknown"},
      {" title", "unknown"},         {"images", "unknown"},
      {"tab", "unknown"},            {"textRegion", "unknown"},
      {"unknown", "unknown"},        {"", "unknown"},
  };
  for (const auto& c : cases) {
    // ID and point are the same in every case, so only the type name can change the class.
    EXPECT_EQ(ClassifyRegion(Region{c.type, "3", {{1, 2}}}).regionClass, c.regionClass)
        << '"' << c.type << '"';
  }
}

TEST(ToXmlAnnotation, CopiesTextsAndPointsAndClassifiesRegionsInOrder) {
  // The two trailing strings are height, then width: "1754" must come out as imageHeight and
  // "1240" as imageWidth. The ID "n" and the point at x = -3 must pass through unaltered, neither
  // renumbered nor clamped.
  const ImageAnnotation annotation{
      "page_014.jpg",
      {Region{"graphic", "4", {{130, 702}, {1100, 702}, {1100, 1398}, {130, 1398}}},
       Region{"separator", "n", {{-3, 15}}},
       Region{"paragraph", "0", {{124, 210}, {1116, 210}, {1116, 640}, {124, 640}}}},
      "1754",
      "1240"};
  const XmlAnnotation xml = ToXmlAnnotation(annotation);

  EXPECT_EQ(xml.imageName, "page_014.jpg");
  EXPECT_EQ(xml.imageWidth, "1240");
  EXPECT_EQ(xml.imageHeight, "1754");
  // Stops the test on a wrong count, since the loop below indexes three regions.
  ASSERT_EQ(xml.regions.size(), 3u);
  const char* classes[] = {"imageRegion", "otherRegion", "textRegion"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(xml.regions[i].regionClass, classes[i]);
    EXPECT_EQ(xml.regions[i].regionID, annotation.regions[i].regionID);
    EXPECT_EQ(xml.regions[i].regionType, annotation.regions[i].regionType);
    EXPECT_EQ(xml.regions[i].regionPoints, annotation.regions[i].regionPoints);
  }
}

TEST(NumberRegions, RestartsAtZeroForEachImageAndChangesNothingElse) {
  const Region a{"table", "7", {{1, 1}}};
  const Region b{"title", "n", {{2, 2}, {3, 3}}};
  // The first image holds `a` twice: its copies get "0" and "2", so the ID follows the position,
  // and the old "7" and "n" are dropped.
  const std::vector<ImageAnnotation> numbered = NumberRegions({
      ImageAnnotation{"one.jpg", {a, b, a}, "20", "10"},
      ImageAnnotation{"two.jpg", {}, "40", "30"},
      ImageAnnotation{"three.jpg", {b}, "60", "50"},
  });

  ASSERT_EQ(numbered.size(), 3u);
  // The empty second image stays in the list, and the third starts again at "0".
  const std::vector<std::vector<std::string>> ids = {{"0", "1", "2"}, {}, {"0"}};
  for (std::size_t i = 0; i < numbered.size(); ++i) {
    ASSERT_EQ(numbered[i].regions.size(), ids[i].size());
    for (std::size_t k = 0; k < ids[i].size(); ++k) {
      EXPECT_EQ(numbered[i].regions[k].regionID, ids[i][k]);
    }
  }
  EXPECT_EQ(numbered[0].regions[1].regionType, "title");
  EXPECT_EQ(numbered[0].regions[1].regionPoints, b.regionPoints);
  EXPECT_EQ(numbered[2].imageName, "three.jpg");
  EXPECT_EQ(numbered[2].imageHeight, "60");
  EXPECT_EQ(numbered[2].imageWidth, "50");
  EXPECT_TRUE(NumberRegions({}).empty());
}

}  // namespace
}  // namespace veld
