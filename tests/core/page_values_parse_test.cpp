// The parse for a reader of values (no nodes for comments, CDATA or blank
// text, in a buffer the thread keeps) takes and refuses the same files as
// the full parse a save makes, and reads the same values from them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "formats/page_document.h"
#include "formats/page_region_outline.h"

namespace veld {
namespace {

// A document's regions' ids and points texts.
std::vector<std::string> IdsAndPoints(const PageDocument& document) {
  std::vector<std::string> values;
  for (const pugi::xml_node& region : PageRegionElements(document.page())) {
    values.push_back(document.Value(region, "id"));
    values.push_back(document.Value(ChildByLocalName(region, "Coords"), "points"));
  }
  return values;
}

// Every attribute of `element` and of all inside it, as name=value, and
// where each element begins and ends.
void AddTree(const PageDocument& document, const pugi::xml_node& element,
             std::vector<std::string>* values) {
  if (!element) return;
  values->push_back(std::string("<") + element.name());
  for (const pugi::xml_attribute& attribute : element.attributes()) {
    values->push_back(std::string(attribute.name()) + "=" + document.Value(attribute));
  }
  for (const pugi::xml_node& child : element.children()) {
    if (child.type() == pugi::node_element) AddTree(document, child, values);
  }
  values->push_back(">");
}

// What a reader takes from a document: the page's attributes, its regions'
// attributes and "Coords", and its reading order.
std::vector<std::string> ValuesOf(const PageDocument& document) {
  std::vector<std::string> values;
  for (const pugi::xml_attribute& attribute : document.page().attributes()) {
    values.push_back(std::string(attribute.name()) + "=" + document.Value(attribute));
  }
  for (const pugi::xml_node& region : PageRegionElements(document.page())) {
    values.push_back(region.name());
    for (const pugi::xml_attribute& attribute : region.attributes()) {
      values.push_back(std::string(attribute.name()) + "=" + document.Value(attribute));
    }
    AddTree(document, ChildByLocalName(region, "Coords"), &values);
  }
  AddTree(document, ChildByLocalName(document.page(), "ReadingOrder"), &values);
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
      // What a reader of regions does not look at is still checked: text
      // lines, words and their text, other elements of the root
      page("<TextRegion id=\"r\" type=\"heading\" custom=\"structure {type:x;}\">"
           "<TextLine id=\"l\"><Coords points=\"5,5 6,6\"/><Word><TextEquiv><Unicode>a &amp; b"
           "</Unicode></TextEquiv></Word></TextLine><Coords points=\"1,1\t2,2\"/></TextRegion>"
           "<ReadingOrder><OrderedGroup id=\"g\" caption=\"&lt;\"><RegionRefIndexed index=\"0\" "
           "regionRef=\"r\"/></OrderedGroup></ReadingOrder>"),
      "<PcGts><Metadata><Creator>x</Creator></Metadata>" + page(region).substr(39),
      "<?xml version='1.0'?><pc:PcGts xmlns:pc=\"u\"><pc:Page imageFilename=\"a.png\">"
      "<pc:TextRegion id=\"p\"><pc:TextLine><pc:Coords points=\"9,9\"/></pc:TextLine>"
      "<pc:Coords points=\"3,3 4,4\"/></pc:TextRegion></pc:Page></pc:PcGts>\n<!-- end -->\n",
      page("<TableRegion id=\"t\"><TextRegion id=\"c\"><Coords points=\"1,1\"/></TextRegion>"
           "<Coords points=\"0,0\"/></TableRegion><PrintSpace><Coords points=\"2,2\"/></PrintSpace>"),
      page("<TextRegion id=\"r\"><TextLine id = 'l' a=\"<>\" ><Word/></TextLine ></TextRegion>"),
      page(region + "<TextRegion id=\"s\"><TextLine></TextLin></TextRegion>"),
      page(region + "<TextRegion id=\"s\"><TextLine><Word></TextLine></Word></TextRegion>"),
      page(region + "<TextRegion id=\"s\"><TextLine a=\"1\"b=\"2\"/></TextRegion>"),
      page(region + "<TextRegion id=\"s\"><TextLine a=\"1/></TextRegion>"),
      page(region + "<TextRegion id=\"s\"><TextLine a=1/></TextRegion>"),
      page(region + "<TextRegion id=\"s\"><TextLine a/></TextRegion>"),
      page(region + "<TextRegion id=\"s\"><TextLine/ ></TextRegion>"),
      page(region + "<TextRegion id=\"s\"><1TextLine/></TextRegion>"),
      page(region + "<TextRegion id=\"s\"><TextLine><!-- a -- b --></TextLine></TextRegion>"),
      page(region + "<TextRegion id=\"s\"><TextLine><!- x --></TextLine></TextRegion>"),
      page(region + "<TextRegion id=\"s\"><TextLine><![CDATA[</TextLine>]]></TextLine>"
           "</TextRegion>"),
      page(region + "<TextRegion id=\"s\"><TextLine><?pi x?></TextLine></TextRegion>"),
      page(region + "<TextRegion id=\"s\"><TextLine>a < b</TextLine></TextRegion>"),
      page(region) + "<PcGts/>",
      page(region) + "text after",
      "text before" + page(region),
      page(region).substr(0, page(region).size() - 8),
      std::string("\xEF\xBB\xBF") + page(region),
      page(region + std::string("<TextLine>\0</TextLine>", 22)),
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><PcGts><Page><TextRegion id=\"\xE9\">"
      "<Coords points=\"1,1\"/></TextRegion></Page></PcGts>",
      "<?xml version=\"1.0\"encoding=\"UTF-8\"?><PcGts><Page/></PcGts>",
      "<?xml version=\"1.0?>\"?><PcGts><Page/></PcGts>",
      "<PcGts><Page/><Page><TextRegion id=\"second\"/></Page></PcGts>",
      "<PcGts><Other/></PcGts>",
      "<Other><Page/></Other>",
  };
  const auto expectAlike = [](const std::string& bytes) {
    PageDocument full;
    PageDocument values;
    const Status fullParsed = full.Parse(bytes);
    const Status valuesParsed = values.ParseForValues(bytes);
    EXPECT_EQ(valuesParsed.ok(), fullParsed.ok()) << bytes;
    EXPECT_EQ(valuesParsed.reason(), fullParsed.reason()) << bytes;
    if (fullParsed.ok() && valuesParsed.ok()) {
      EXPECT_EQ(ValuesOf(values), ValuesOf(full)) << bytes;
    }
  };
  for (const std::string& bytes : cases) expectAlike(bytes);
  // Every byte in a name, at each place of 16 bytes looked at together:
  // where a name goes on and where it ends are the parser's.
  for (int c = 1; c < 256; ++c) {
    for (std::size_t at = 0; at < 17; ++at) {
      const std::string name = std::string(at, 'n') + static_cast<char>(c) + "name_of-a.line:1";
      expectAlike(page(region + "<TextRegion id=\"s\"><" + name + "/><" + name + " a=\"1\"></" +
                       name + "></TextRegion>"));
    }
  }
}

// The outline keeps the declaration, the root, the page and all in it but
// what is inside its regions besides regions and "Coords", tags as written.
TEST(PageValuesParse, TheOutlineKeepsWhatAReaderOfRegionsReads) {
  const std::string bytes =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- made -->\n<PcGts xmlns=\"u\">\n"
      "  <Metadata><Creator>me</Creator></Metadata>\n"
      "  <Page imageFilename=\"a.png\">\n"
      "    <TextRegion id=\"r1\" >\n"
      "      <TextLine id=\"l1\"><Coords points=\"5,5\"/><TextEquiv><Unicode>a</Unicode>"
      "</TextEquiv></TextLine>\n"
      "      <Coords points=\"1,2 3,4\"/>\n"
      "      <TableRegion id=\"t\"><Coords points=\"0,0\"/></TableRegion>\n"
      "    </TextRegion>\n"
      "    <ReadingOrder><OrderedGroup id=\"g\"><!-- x --><RegionRefIndexed index=\"0\" "
      "regionRef=\"r1\"/></OrderedGroup></ReadingOrder>\n"
      "  </Page>\n"
      "</PcGts>\n";
  std::string out(bytes.size(), '\0');
  const std::size_t length = OutlinePageRegions(bytes, out.data());
  ASSERT_NE(length, std::string::npos);
  EXPECT_EQ(out.substr(0, length),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PcGts xmlns=\"u\">"
            "<Page imageFilename=\"a.png\"><TextRegion id=\"r1\" ><Coords points=\"1,2 3,4\"/>"
            "<TableRegion id=\"t\"><Coords points=\"0,0\"/></TableRegion></TextRegion>"
            "<ReadingOrder><OrderedGroup id=\"g\"><RegionRefIndexed index=\"0\" "
            "regionRef=\"r1\"/></OrderedGroup></ReadingOrder></Page></PcGts>");
  // Anything the parser would refuse, or that is left to it, has none.
  for (const std::string& other :
       {bytes.substr(0, bytes.size() - 3), "<!DOCTYPE PcGts>" + bytes.substr(39),
        bytes + "<x/>", std::string("\xEF\xBB\xBF") + bytes}) {
    EXPECT_EQ(OutlinePageRegions(other, out.data()), std::string::npos) << other;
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
    EXPECT_EQ(IdsAndPoints(second), (std::vector<std::string>{"bb", "3,3 4,4 5,5"}));
    EXPECT_EQ(IdsAndPoints(*first), (std::vector<std::string>{"a", "1,1 2,2"}));
  }
  first.reset();
  PageDocument third;
  ASSERT_TRUE(third.ParseForValues(file("c", "6,6")).ok());
  PageDocument fourth;
  ASSERT_TRUE(fourth.ParseForValues(file("dddd", "7,7 8,8")).ok());
  EXPECT_EQ(IdsAndPoints(third), (std::vector<std::string>{"c", "6,6"}));
  EXPECT_EQ(IdsAndPoints(fourth), (std::vector<std::string>{"dddd", "7,7 8,8"}));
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
  // Long lists, their numbers at every place of the 16 bytes read at a time,
  // and the same with one fault each.
  std::vector<std::string> lists;
  for (int shift = 0; shift < 18; ++shift) {
    std::string list(static_cast<std::size_t>(shift % 3), ' ');
    for (int i = 0; i < 40; ++i) {
      list += std::to_string((i * 7919 + shift) % 10000 / (i % 4 == 0 ? 100 : 1)) + "," +
              std::to_string((i * 104729) % 10000) +
              (i % 5 == 0 && shift % 2 == 1 ? "\t " : " ");
    }
    lists.push_back(list);
    // Two blanks (no fault, as a list of another writer may have them) and
    // six faults.
    for (const char* fault : {"", ",", " ,", "1,", ",1", "1,2,3", "12345,1", "-1,1"}) {
      std::string faulty = list;
      faulty.insert(static_cast<std::size_t>(shift * 11 % 200), std::string(" ") + fault + " ");
      lists.push_back(faulty);
    }
    // And a seventh: a blank between pairs that is another byte.
    std::string separated = list;
    separated[separated.find(' ', static_cast<std::size_t>(shift * 11 % 200 + 3))] = ';';
    lists.push_back(separated);
  }
  // The list read as it is, and with the blank at `blank` written as a
  // reference, which makes it no plain list.
  const auto expectAsTheFullReading = [&read](const std::string& list, std::size_t blank) {
    std::string referenced = list;
    referenced.replace(blank, 1, "&#32;");
    std::vector<cv::Point> plain = {{-1, -1}};
    std::vector<cv::Point> full = {{-1, -1}};
    const Status plainRead = read(list, &plain);
    const Status fullRead = read(referenced, &full);
    EXPECT_EQ(plainRead.ok(), fullRead.ok()) << list;
    EXPECT_EQ(plainRead.reason(), fullRead.reason()) << list;
    EXPECT_EQ(plain, full) << list;
  };
  for (const std::string& list : lists) expectAsTheFullReading(list, list.rfind(' '));
  for (const std::string& pair : pairs) {
    for (const std::string& around : {std::string("10,20 "), std::string("1,2 3,4 5,6 7,8 ")}) {
      const std::string list = around + pair + " " + pair + " " + around + pair;
      expectAsTheFullReading(list, list.find(' '));
    }
  }
}

}  // namespace
}  // namespace veld
