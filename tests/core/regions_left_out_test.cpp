// What the reader does not turn into regions with points, and why: every
// object of a polygon file and every region element of an own file is either
// a region with points or counted under one reason.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <filesystem>
#include <optional>

#include "formats/annotation_reader.h"
#include "formats/format_table.h"
#include "support/temp_dir.h"

namespace veld {
namespace {

using testing::TempDir;
using Points = std::vector<cv::Point>;

// Brace lists fill this in member order, so {0, 1, 0} in a case means one object counted under
// maskOnly and none under the other two.
struct Counts {
  int markedDeleted, maskOnly, withoutPoints;
};

// EXPECT rather than ASSERT lets a wrong count still show the other two, and what names the case
// or file in the failure.
void ExpectCounts(const RegionsLeftOut& actual, const Counts& expected, const std::string& what) {
  EXPECT_EQ(actual.markedDeleted, expected.markedDeleted) << what;
  EXPECT_EQ(actual.maskOnly, expected.maskOnly) << what;
  EXPECT_EQ(actual.withoutPoints, expected.withoutPoints) << what;
}

// The given objects land between filename and imagesize, so a case spells out its object element
// and nothing else of the file.
std::string PolygonFile(const std::string& objects) {
  return "<annotation><filename>a.jpg</filename>" + objects +
         "<imagesize><nrows>900</nrows><ncols>1200</ncols></imagesize></annotation>";
}

// Three corners, (10,20), (30,20) and (30,40), which a case must list in this order to match. The
// element has no deleted mark; each case puts that beside it.
const char kSquare[] =
    "<polygon><username>u</username><pt><x>10</x><y>20</y></pt><pt><x>30</x><y>20</y></pt>"
    "<pt><x>30</x><y>40</y></pt></polygon>";

// Each case is a file of one object, so at most one count is 1. An object counts as deleted unless
// its mark reads exactly 0: "00" and a missing element both land there, and a deleted object's box
// changes nothing. For a live one the order is polygon points, then a complete numeric box, then
// maskOnly if there is a segm, else withoutPoints.
TEST(RegionsLeftOut, NearMissObjectsOfThePolygonDialect) {
  // A std::string, because the cases join it to literals with +, which two plain char arrays don't
  // allow.
  const std::string square = kSquare;
  const struct {
    const char* what;
    std::string object;
    Counts leftOut;
    // An empty list differs from nullopt: the region is read and kept, but has no points. Deleted
    // objects are nullopt; maskOnly and withoutPoints objects have the empty list.
    std::optional<Points> points;  // of the one region read; nullopt: none read
  } cases[] = {
      {"a live polygon",
       "<object><name>car</name><deleted>0</deleted>" + square + "</object>",
       {0, 0, 0},
       Points{{10, 20}, {30, 20}, {30, 40}}},
      {"a live one-point polygon is a region",
       "<object><name>car</name><deleted>0</deleted><polygon><pt><x>5</x><y>6</y></pt>"
       "</polygon></object>",
       {0, 0, 0},
       Points{{5, 6}}},
      {"deleted",
       "<object><name>car</name><deleted>1</deleted>" + square + "</object>",
       {1, 0, 0},
       std::nullopt},
      {"two zeros",
       "<object><name>car</name><deleted>00</deleted>" + square + "</object>",
       {1, 0, 0},
       std::nullopt},
      {"no second element", "<object><name>car</name></object>", {1, 0, 0}, std::nullopt},
      {"deleted, with a mask's box",
       "<object><name>car</name><deleted>1</deleted><segm><box><xmin>1</xmin><ymin>2</ymin>"
       "<xmax>3</xmax><ymax>4</ymax></box></segm></object>",
       {1, 0, 0},
       std::nullopt},
      {"a mask with its box, decimals truncated, values wrapped in line ends",
       "<object><name>plate</name><deleted>0</deleted><segm><username>b</username><box>"
       "<xmin>\n1457\n</xmin><ymin>1671.75</ymin><xmax>1559</xmax><ymax>1706.75</ymax></box>"
       "<mask>m.png</mask></segm></object>",
       {0, 0, 0},
       Points{{1457, 1671}, {1559, 1671}, {1559, 1706}, {1457, 1706}}},
      {"the box's numbers found by tag name",
       "<object><name>plate</name><deleted>0</deleted><segm><box><ymax>40</ymax><xmax>30</xmax>"
       "<ymin>20</ymin><xmin>10</xmin></box></segm></object>",
       {0, 0, 0},
       Points{{10, 20}, {30, 20}, {30, 40}, {10, 40}}},
      {"a mask without a box",
       "<object><name>plate</name><deleted>0</deleted><segm><mask>m.png</mask>"
       "<scribbles><xmin>1</xmin><ymin>2</ymin><xmax>3</xmax><ymax>4</ymax></scribbles>"
       "</segm></object>",
       {0, 1, 0},
       Points{}},
      {"a box without its ymax",
       "<object><name>plate</name><deleted>0</deleted><segm><box><xmin>1</xmin><ymin>2</ymin>"
       "<xmax>3</xmax></box></segm></object>",
       {0, 1, 0},
       Points{}},
      {"a box with a word for a number",
       "<object><name>plate</name><deleted>0</deleted><segm><box><xmin>left</xmin><ymin>2</ymin>"
       "<xmax>3</xmax><ymax>4</ymax></box></segm></object>",
       {0, 1, 0},
       Points{}},
      {"a polygon's points win over a mask's box",
       "<object><name>car</name><deleted>0</deleted><segm><box><xmin>1</xmin><ymin>2</ymin>"
       "<xmax>3</xmax><ymax>4</ymax></box></segm>" +
           square + "</object>",
       {0, 0, 0},
       Points{{10, 20}, {30, 20}, {30, 40}}},
      {"neither polygon nor mask",
       "<object><name>car</name><deleted>0</deleted></object>",
       {0, 0, 1},
       Points{}},
      {"a polygon without a pt",
       "<object><name>car</name><deleted>0</deleted><polygon><username>u</username></polygon>"
       "</object>",
       {0, 0, 1},
       Points{}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const ReadOutcome outcome = ReadAnnotationXml(dir.WriteBytes("in.xml", PolygonFile(c.object)));
    // ASSERT ends the whole test here, since the remaining checks mean nothing for a file that was
    // not read.
    ASSERT_EQ(outcome.result, ReadResult::kRead) << c.what << ": " << outcome.reason;
    EXPECT_EQ(outcome.dialect, AnnotationDialect::kPolygon) << c.what;
    ExpectCounts(outcome.leftOut, c.leftOut, c.what);
    // Must hold before regions[0] is touched below, hence ASSERT.
    ASSERT_EQ(outcome.annotation.regions.size(), c.points ? 1u : 0u) << c.what;
    if (c.points) {
      // Order counts too. A box becomes its corners from top left, by way of top right: 10, 20,
      // 30, 40 for xmin, ymin, xmax, ymax gives (10,20), (30,20), (30,40), (10,40).
      EXPECT_EQ(outcome.annotation.regions[0].regionPoints, *c.points) << c.what;
    }
  }
}

// In this dialect an element without points stays a region and is counted as well. The three
// expected are ID 1 with no coordinate element, ID 2 with a lone number and ID 3 with an empty
// one; the odd 7 in ID 4 does not make it pointless.
TEST(RegionsLeftOut, RegionElementsWithoutPointsOfTheOwnDialect) {
  TempDir dir;
  const ReadOutcome outcome = ReadAnnotationXml(dir.WriteBytes(
      "in.xml",
      "<annotation><imageName>a.jpg</imageName><imageWidth>1200</imageWidth>"
      "<imageHeight>900</imageHeight>"
      "<textRegion><regionID>0</regionID><regionCoordinate>1,2,3,4</regionCoordinate></textRegion>"
      "<textRegion><regionID>1</regionID></textRegion>"
      "<imageRegion><regionID>2</regionID><regionCoordinate>5</regionCoordinate></imageRegion>"
      "<otherRegion><regionID>3</regionID><regionCoordinate></regionCoordinate></otherRegion>"
      "<unknown><regionID>4</regionID><regionCoordinate>5,6,7</regionCoordinate></unknown>"
      "</annotation>"));
  ASSERT_EQ(outcome.result, ReadResult::kRead) << outcome.reason;
  EXPECT_EQ(outcome.dialect, AnnotationDialect::kOwn);
  ExpectCounts(outcome.leftOut, {0, 0, 3}, "own dialect");
  EXPECT_EQ(outcome.annotation.regions.size(), 5u) << "still read, as regions without points";
}

// An empty file, bare words, and well-formed XML whose root holds neither dialect's content must
// all end alike: refused, with no dialect.
TEST(RegionsLeftOut, FilesOfNeitherDialectOrWithoutRootSaySo) {
  TempDir dir;
  for (const std::string bytes : {"", "words", "<annotation><folder>f</folder></annotation>"}) {
    const ReadOutcome outcome = ReadAnnotationXml(dir.WriteBytes("in.xml", bytes));
    EXPECT_EQ(outcome.dialect, AnnotationDialect::kNone) << bytes;
    EXPECT_EQ(outcome.result, ReadResult::kRefused) << bytes;
  }
}

// The object of a real file that has only a "segm", whose box gives the
// region; the same object written out here when the corpus is absent.
TEST(RegionsLeftOutOnRealFiles, AMaskWithABoxIsReadAsThatBox) {
  // An empty string means there is no corpus, and the copy below is written to the temporary
  // directory instead.
  const std::string corpus = testing::CorpusDir();
  TempDir dir;
  const std::string path =
      !corpus.empty()
          ? corpus + "/labelme/LabelMeAnnotationTool_img1_2014-07-26.xml"
          : dir.WriteBytes(
                "img1.xml",
                "<annotation><filename>img1.jpg</filename><object><name>window</name>"
                "<deleted>0</deleted><id>0</id><polygon><pt><x>1078</x><y>858</y></pt>"
                "</polygon></object><imagesize><nrows>1920</nrows><ncols>2560</ncols></imagesize>"
                "<object><name>license plate</name><deleted>0</deleted><verified>0</verified>"
                "<id>1</id><segm><username>brussell</username><box><xmin>1457</xmin>"
                "<ymin>1671.75</ymin><xmax>1559</xmax><ymax>1706.75</ymax></box>"
                "<mask>img1_mask_1.png</mask><scribbles><xmin>1456</xmin><ymin>1670.75</ymin>"
                "<xmax>1570</xmax><ymax>1708.25</ymax></scribbles></segm></object></annotation>");
  const ReadOutcome outcome = ReadAnnotationXml(path);
  ASSERT_EQ(outcome.result, ReadResult::kRead) << outcome.reason;
  ExpectCounts(outcome.leftOut, {0, 0, 0}, path);
  // Both objects must be there before regions[1] is read; the second one is the object with the
  // segm.
  ASSERT_EQ(outcome.annotation.regions.size(), 2u);
  const Region& plate = outcome.annotation.regions[1];
  EXPECT_EQ(plate.regionType, "license plate");
  EXPECT_EQ(plate.regionID, "1");
  // The scribbles bounds, 1456 to 1570 across, differ from the box's 1457 to 1559, so a match
  // shows the box was used. Decimals are cut, not rounded: 1671.75 gives 1671 and 1706.75 gives
  // 1706.
  EXPECT_EQ(plate.regionPoints, (Points{{1457, 1671}, {1559, 1671}, {1559, 1706}, {1457, 1706}}));
}

// Counted apart from the reader: the "object" elements of a file.
int CountObjects(const std::string& path) {
  // RootElement() is null when nothing was parsed, so call this just for files known to load; the
  // caller first asserts that the reader read the file.
  TiXmlDocument document(path.c_str());
  document.LoadFile();
  int count = 0;
  // Counts direct children of the root; an object nested deeper would not be included.
  for (const TiXmlElement* object = document.RootElement()->FirstChildElement("object");
       object != nullptr; object = object->NextSiblingElement("object")) {
    ++count;
  }
  return count;
}

TEST(RegionsLeftOutOnRealFiles, EveryObjectIsARegionOrCountedAsDeleted) {
  const std::string corpus = testing::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no shared corpus beside this checkout";
  int deleted = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus + "/labelme")) {
    const std::string path = entry.path().string();
    const ReadOutcome outcome = ReadAnnotationXml(path);
    ASSERT_EQ(outcome.result, ReadResult::kRead) << path << ": " << outcome.reason;
    const RegionsLeftOut& left = outcome.leftOut;
    // Only markedDeleted is added, because objects under the other two reasons are already among
    // the regions. Three objects with one deleted and one maskOnly give 2 regions + 1 = 3.
    EXPECT_EQ(static_cast<int>(outcome.annotation.regions.size()) + left.markedDeleted,
              CountObjects(path))
        << path;
    int withoutPoints = 0;
    for (const Region& region : outcome.annotation.regions) {
      withoutPoints += region.regionPoints.empty() ? 1 : 0;
    }
    // The two reasons exclude each other, so their sum must equal the number of regions with no
    // points; an object counted twice or missed would break the balance.
    EXPECT_EQ(left.maskOnly + left.withoutPoints, withoutPoints) << path;
    // Summed over the whole directory for the total checked after the loop, so adding or removing
    // a corpus file with deleted objects changes that number.
    deleted += left.markedDeleted;
  }
  // 53 in the facade file and 8 in seven of the small ones, counted by hand.
  EXPECT_EQ(deleted, 61);
}

}  // namespace
}  // namespace veld
