// Each format's coordinates, read from a file as a load and `veld convert`
// read them: a number is read whole, or the file is refused with the region
// named; never is a number cut short, nor a point dropped. The separators
// are each format's own: commas in the own dialect's lists, elements in the
// polygon dialect, XML white space between the pairs of page-content points.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "formats/format_table.h"
#include "support/temp_dir.h"

namespace veld {
namespace {

using Points = std::vector<cv::Point>;

enum class Layout { kOwn, kPolygonX, kPagePoints, kPagePointX };

// A file of one region whose coordinates are `text`, at the place `layout`
// names: the own dialect's coordinate list; the x of the one "pt" of a
// polygon object (its y is 5); a page-content region's points attribute; the
// x attribute of its one "Point" (its y is 5), as the 2010 schema has it.
std::string FileWith(Layout layout, const std::string& text) {
  switch (layout) {
    case Layout::kOwn:
      return "<annotation><imageName>a.jpg</imageName><imageWidth>100</imageWidth>"
             "<imageHeight>100</imageHeight>\n<textRegion><regionID>0</regionID>"
             "<regionType>title</regionType>\n<regionCoordinate>" +
             text + "</regionCoordinate></textRegion></annotation>\n";
    case Layout::kPolygonX:
      return "<annotation><filename>a.jpg</filename>\n<object><name>car</name>"
             "<deleted>0</deleted><polygon>\n<pt><x>" +
             text + "</x><y>5</y></pt></polygon></object></annotation>\n";
    case Layout::kPagePoints:
    case Layout::kPagePointX:
      return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PcGts xmlns=\"http://schema."
             "primaresearch.org/PAGE/gts/pagecontent/2019-07-15\"><Page imageFilename=\"a.jpg\" "
             "imageWidth=\"100\" imageHeight=\"100\"><TextRegion id=\"r1\">" +
             (layout == Layout::kPagePoints
                  ? "<Coords points=\"" + text + "\"/>"
                  : "<Coords><Point x=\"" + text + "\" y=\"5\"/></Coords>") +
             "</TextRegion></Page></PcGts>\n";
  }
  return "";
}

TEST(CoordinatesInFiles, ANumberIsReadWholeOrItsFileRefusedNamingTheRegion) {
  constexpr Layout kOwn = Layout::kOwn, kPolygon = Layout::kPolygonX,
                   kPage = Layout::kPagePoints, kPoint = Layout::kPagePointX;
  const struct {
    Layout layout;
    std::string text;
    std::optional<Points> points;  // nullopt: the file is refused
    std::string reason;            // a part of the reason when refused
  } cases[] = {
      // What is deliberately read: blanks around a number, a sign, a fraction
      // (truncated toward zero), and a trailing comma in the own dialect.
      {kOwn, "1,2, 3 ,4,", Points{{1, 2}, {3, 4}}, ""},
      {kOwn, "-1.75,+2.5,7.,0", Points{{-1, 2}, {7, 0}}, ""},
      {kPolygon, " +12.75 ", Points{{12, 5}}, ""},
      {kPage, "1,2 3,4", Points{{1, 2}, {3, 4}}, ""},
      {kPage, "  -5,3   12.5,0.9 +1,1  ", Points{{-5, 3}, {12, 0}, {1, 1}}, ""},
      {kPoint, "12.5", Points{{12, 5}}, ""},
      // A tab, a line feed and a carriage return between the pairs: as
      // character references they stay what they are, and separate as the
      // spaces do that a parser makes of them where they stand plain.
      {kPage, "1,2&#9;3,4&#10;5,6&#13;7,8", Points{{1, 2}, {3, 4}, {5, 6}, {7, 8}}, ""},
      {kPage, "1,2\t3,4\n5,6\r\n7,8", Points{{1, 2}, {3, 4}, {5, 6}, {7, 8}}, ""},
      // An exponent, a hex prefix, a unit: the number would be another one.
      {kOwn, "1e9,2", std::nullopt,
       "the region \"textRegion\" on line 2, its \"regionCoordinate\" on line 3: number 1 of "
       "the coordinate list: \"1e9\" is not a number: \"1\" is followed by \"e\""},
      {kOwn, "1,2,0x10,4", std::nullopt, "number 3 of the coordinate list: \"0x10\" is not a "
                                         "number: \"0\" is followed by \"x\""},
      {kOwn, "1,2,3,4px", std::nullopt, "\"4\" is followed by \"p\""},
      {kPolygon, "1e9", std::nullopt,
       "the \"object\" on line 2, its \"pt\" on line 3: \"1e9\" is not a number"},
      {kPolygon, "0x10", std::nullopt, "\"0\" is followed by \"x\""},
      {kPage, "1e9,2 3,4", std::nullopt,
       "the region \"TextRegion\" \"r1\": point 1 of its \"Coords\": \"1e9\" is not a number"},
      {kPage, "1,2 0x10,4", std::nullopt, "point 2 of its \"Coords\": \"0x10\" is not a number"},
      {kPoint, "1E2", std::nullopt, "point 1 of its \"Coords\": \"1E2\" is not a number"},
      // Two numbers where one belongs: a separator of another format, or
      // none at all, would drop a point.
      {kOwn, "1,2&#x09;3,4", std::nullopt,
       "number 2 of the coordinate list: \"2\t3\" is not a number: \"2\" is followed by a tab "
       "and then \"3\""},
      {kOwn, "1,2\n3,4", std::nullopt, "\"2\" is followed by a space and then \"3\""},
      {kOwn, "1,2\xC2\xA0" "3,4", std::nullopt,
       "\"2\" is followed by a no-break space (U+00A0)"},
      {kPolygon, "1 2", std::nullopt, "\"1\" is followed by a space and then \"2\""},
      {kPage, "1,2\xC2\xA0" "3,4", std::nullopt,
       "point 1 of its \"Coords\": \"2\xC2\xA0" "3,4\" is not a number: \"2\" is followed by a "
       "no-break space (U+00A0)"},
      {kPage, "1,2,3 4,5", std::nullopt, "\"2\" is followed by \",\""},
      {kPage, "1,2 3", std::nullopt, "point 2 of its \"Coords\" has no y"},
  };
  testing::TempDir dir;
  for (const auto& c : cases) {
    const std::string what = FileWith(c.layout, c.text);
    const ReadOutcome read = ReadAnnotationXml(dir.WriteBytes("in.xml", what));
    if (c.points) {
      ASSERT_EQ(read.result, ReadResult::kRead) << what << ": " << read.reason;
      ASSERT_EQ(read.annotation.regions.size(), 1u) << what;
      EXPECT_EQ(read.annotation.regions[0].regionPoints, *c.points) << what;
    } else {
      EXPECT_EQ(read.result, ReadResult::kRefused) << what;
      EXPECT_TRUE(read.annotation.regions.empty()) << what;
      EXPECT_NE(read.reason.find(c.reason), std::string::npos) << what << ": " << read.reason;
    }
  }
}

}  // namespace
}  // namespace veld
