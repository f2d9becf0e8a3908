// The parse for a reader of values (no nodes for comments, CDATA or blank
// text, in a buffer the thread keeps) takes and refuses the same files as
// the full parse a save makes, and reads the same values from them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "formats/page_document.h"

namespace veld {
namespace {

// What a reader takes from a document: its regions' ids and points texts.
std::vector<std::string> ValuesOf(const PageDocument& document) {
  std::vector<std::string> values;
  for (const pugi::xml_node& region : PageRegionElements(document.page())) {
    values.push_back(document.Value(region, "id"));
    values.push_back(document.Value(ChildByLocalName(region, "Coords"), "points"));
  }
  return values;
}

TEST(PageValuesParse, TakesAndRefusesWhatTheFullParseDoesWithTheSameValues) {
  const std::string region =
      "<TextRegion id=\"r1\"><Coords points=\"1,2 3,4\"/><TextEquiv><Unicode>a</Unicode>"
      "</TextEquiv></TextRegion>";
  const auto page = [&](const std::string& inside) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PcGts><Page>" + inside + "</Page></PcGts>";
  };
  const std::string cases[] = {
      page(region),
      page("\n  <!-- a comment -->\n  " + region + "\n"),
      page("<![CDATA[ <TextRegion id=\"no\"/> ]]>" + region),
      page("<?tool some data?>" + region),
      page("<TableRegion id=\"t\"><Coords points=\"0,0 9,9\"/>" + region + "</TableRegion>"),
      "<!DOCTYPE PcGts [<!ENTITY x \"5,6 7,8\">]><PcGts><Page><TextRegion id=\"e\">"
      "<Coords points=\"&x;\"/></TextRegion></Page></PcGts>",
      // refused alike
      page(region + "<!-- unclosed"),
      page(region + "<![CDATA[ unclosed"),
      page("<?xml version=\"1.0\"?>" + region),  // a declaration inside
      page("<?tool?x ?>" + region),               // no blank after the target
      page(region + "<?tool"),
      page(region + "</Other>"),
      "<PcGts></PcGts>",
  };
  for (const std::string& bytes : cases) {
    PageDocument full;
    PageDocument values;
    const Status fullParsed = full.Parse(bytes);
    const Status valuesParsed = values.ParseForValues(bytes);
    EXPECT_EQ(valuesParsed.ok(), fullParsed.ok()) << bytes;
    EXPECT_EQ(valuesParsed.reason(), fullParsed.reason()) << bytes;
    if (fullParsed.ok() && valuesParsed.ok()) {
      EXPECT_EQ(ValuesOf(values), ValuesOf(full)) << bytes;
    }
  }
}

// The thread's buffer serves one document at a time: one parsed while
// another holds it parses in its own copy, and the buffer serves again once
// the first is gone.
TEST(PageValuesParse, DocumentsAliveTogetherEachKeepTheirOwnText) {
  const auto file = [](const std::string& id, const std::string& points) {
    return "<PcGts><Page><TextRegion id=\"" + id + "\"><Coords points=\"" + points +
           "\"/></TextRegion></Page></PcGts>";
  };
  auto first = std::make_unique<PageDocument>();
  ASSERT_TRUE(first->ParseForValues(file("a", "1,1 2,2")).ok());
  {
    PageDocument second;
    ASSERT_TRUE(second.ParseForValues(file("bb", "3,3 4,4 5,5")).ok());
    EXPECT_EQ(ValuesOf(second), (std::vector<std::string>{"bb", "3,3 4,4 5,5"}));
    EXPECT_EQ(ValuesOf(*first), (std::vector<std::string>{"a", "1,1 2,2"}));
  }
  first.reset();
  PageDocument third;
  ASSERT_TRUE(third.ParseForValues(file("c", "6,6")).ok());
  PageDocument fourth;
  ASSERT_TRUE(fourth.ParseForValues(file("dddd", "7,7 8,8")).ok());
  EXPECT_EQ(ValuesOf(third), (std::vector<std::string>{"c", "6,6"}));
  EXPECT_EQ(ValuesOf(fourth), (std::vector<std::string>{"dddd", "7,7 8,8"}));
}

// A plain list (read straight from the parsed text, a pair at a time where
// 16 bytes are left) gives the points the full reading gives for the same
// list with one blank written as a reference, which is no plain list.
TEST(PageValuesParse, PlainPointsAreThePointsOfTheFullReading) {
  const std::string pairs[] = {
      "1,2",        "1234567,7654321", "12345678,1",  "1,12345678", "0001,02",
      "-3,4",       "+5,6",            "7,-8",        "1.5,2",      "3,4.25",
      "99999999,1", "100000001,1",     "1,2,3",       "1,",         ",1",
      "a,1",        "1,b",             "5,6	",       "100000000,0",
  };
  const auto read = [](const std::string& points, std::vector<cv::Point>* out) {
    PageDocument document;
    const std::string bytes = "<PcGts><Page><TextRegion><Coords points=\"" + points +
                              "\"/></TextRegion></Page></PcGts>";
    EXPECT_TRUE(document.ParseForValues(bytes).ok()) << bytes;
    const std::vector<pugi::xml_node> regions = PageRegionElements(document.page());
    EXPECT_EQ(regions.size(), 1u);
    return ReadPagePoints(document, regions.at(0), out);
  };
  for (const std::string& pair : pairs) {
    for (const std::string& around : {std::string("10,20 "), std::string("1,2 3,4 5,6 7,8 ")}) {
      const std::string list = around + pair + " " + pair + " " + around + pair;
      std::string referenced = list;
      referenced.replace(referenced.find(' '), 1, "&#32;");
      std::vector<cv::Point> plain = {{-1, -1}};
      std::vector<cv::Point> full = {{-1, -1}};
      const Status plainRead = read(list, &plain);
      const Status fullRead = read(referenced, &full);
      EXPECT_EQ(plainRead.ok(), fullRead.ok()) << list;
      EXPECT_EQ(plainRead.reason(), fullRead.reason()) << list;
      EXPECT_EQ(plain, full) << list;
    }
  }
}

}  // namespace
}  // namespace veld
