// The text an annotation file is parsed from, and the check that keeps
// TinyXML's recursion and its UTF-8 stepping within bounds, held against
// TinyXML itself.
#include "formats/xml_text.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "tests/support/xml_tree_checks.h"

namespace veld {
namespace {

using testing::DeepestElement;

std::string Repeat(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

TEST(PrepareXmlText, EndsLinesAndTheTextAsTinyXmlDoes) {
  const struct {
    std::string bytes, text;
  } cases[] = {
      {"a\nb", "a\nb"},
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\rb\r", "a\nb\n"},
      {"a\n\rb", "a\n\nb"},
      {"a\r\r\nb", "a\n\nb"},
      {std::string("a\r\0\nb", 5), "a\n"},
      {std::string("<a>\0<b>", 7), "<a>"},
      {"", ""},
  };
  for (const auto& c : cases) {
    const std::string text = PrepareXmlText(c.bytes);
    ASSERT_EQ(text.size(), c.text.size() + kXmlTextPadding) << c.bytes;
    EXPECT_EQ(text.substr(0, c.text.size()), c.text) << c.bytes;
    EXPECT_EQ(text.find_first_not_of('\0', c.text.size()), std::string::npos) << c.bytes;
  }
}

// Texts that lead TinyXML to nest elements in ways a plain look at the tags
// does not see.
std::vector<std::string> NestingTexts() {
  const std::string bom = "\xEF\xBB\xBF";
  return {
      Repeat("<a>", 8),
      Repeat("<a>", 8) + Repeat("</a>", 8),
      Repeat("<a/>", 8),
      Repeat("<a></a>", 8),
      "<r>" + Repeat("<a x='>' y=\"/>\">", 8),
      "<r>" + Repeat("<a x=1 y=2>", 8),
      "<r>" + Repeat("<a x='1' x='2'>", 8),  // TinyXML stops at a repeated attribute
      "<r>" + Repeat("<a>&#x</a>x41;", 8),   // character references that hold end tags
      "<r>" + Repeat("<a>&#</a>#65;", 8),
      "<r>" + Repeat("<a>&#x</a>z;</a>", 8),  // no reference: TinyXML stops at the '&'
      "<r>" + Repeat("<a b=\"&#x\"></a>x0;\">", 8),
      "<r>" + Repeat("<a><?xml version=\"></a>\"?>", 8),
      "<r>" + Repeat("<a><?xml-stylesheet a=\"></a>\"?>", 8),
      "<r>" + Repeat("<a><?foo </a>?>", 8),
      "<?xml version=\"> <!-- \"?><r>" + Repeat("<a>", 8) + "-->",
      "<r>" + Repeat("<a><!-- </a> -->", 8),
      "<r>" + Repeat("<a><![CDATA[</a>]]>", 8),
      "<r>" + Repeat("<a><!DOCTYPE </a>>", 8),
      "<r>" + Repeat("<a></b>", 8),  // a wrong end tag stops TinyXML
      "<r>" + Repeat("<a></a >", 8),
      "<r>" + Repeat("<a></a \n><a>", 8),  // TinyXML takes blanks before an end tag's '>'
      "<r>" + Repeat("<a></ab><a>", 8),
      "<r>" + Repeat("<a></a b><a>", 8),
      "<r>" + Repeat("<a>< /a>", 8),
      "<r>" + Repeat("<a>text</a><a>", 8),
      "<r>" + Repeat("<_a.b-c:d>", 8),
      "<r>" + Repeat("<1a>", 8),
      "<r>" + Repeat("<a\n\t>", 8),
      "<r>" + Repeat("<a/ >", 8),
      Repeat("<a>", 4) + "<?xml version=\"1.0\"?>" + Repeat("<a>", 4),
      "<a/>" + Repeat("<a>", 8),  // TinyXML parses on after its root
      "words " + Repeat("<a>", 8),
      // TinyXML's UTF-8 mode: valid characters, a byte-order mark in a name.
      bom + "<r>" + Repeat("<a>\xC3\xA9</a><a>\xE2\x82\xAC", 8),
      bom + "<r>" + Repeat("<\xEF\xBB\xBF" "a>", 8),
      "<?xml version=\"1.0\" encoding=\"utf8\"?><r>" + Repeat("<\xC3\xA9>", 8),
      // Byte by byte, lead bytes are single bytes.
      "<r>" + Repeat("<a>\xF0</a>", 8),
      "<?xml version='1.0' encoding='ISO-8859-1'?><r>" + Repeat("<a x=\"\xE2\"></a>", 8),
  };
}

// For each text, and for small limits, the check must pass exactly the texts
// that TinyXML nests no deeper than the limit: an open element at the limit
// may still hold empty ones.
TEST(CheckXmlText, CountsTheNestingOfTinyXmlsOwnTree) {
  for (const std::string& bytes : NestingTexts()) {
    const std::string text = PrepareXmlText(bytes);
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    const int deepest = DeepestElement(document);
    for (int limit = 1; limit <= 10; ++limit) {
      const bool passed = CheckXmlText(text, limit).ok();
      if (passed) {
        EXPECT_LE(deepest, limit + 1) << bytes << " at limit " << limit;
      } else {
        EXPECT_GT(deepest, limit) << bytes << " at limit " << limit;
      }
    }
  }
}

// TinyXML reads UTF-8 after a byte-order mark, and after the first
// declaration outside all elements if it names no encoding or UTF-8; there a
// byte that begins no well-formed sequence is refused, with its line.
TEST(CheckXmlText, RefusesWhatIsNoUtf8WhereTinyXmlReadsUtf8) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string lone = "<a>\xC3</a>";
  const struct {
    std::string bytes;
    std::string reason;  // "" when passed
  } cases[] = {
      {bom + "<a>\xC3\xA9</a>", ""},
      {bom + lone, "not valid UTF-8 (on line 1), which its byte-order mark says it is"},
      {bom + "<a>\n\n\xC3\xA9\n\xE9</a>", "(on line 4)"},
      {lone, ""},
      {"\xEF\xBB" + lone, ""},  // half a mark is no mark
      {"<?xml version=\"1.0\"?>" + lone, "which its XML declaration says it is"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + lone, "not valid UTF-8"},
      {"<?xml version=\"1.0\" encoding=\"utf-8\"?>" + lone, "not valid UTF-8"},
      {"<?xml version=\"1.0\" encoding=\"UTF8\"?>" + lone, "not valid UTF-8"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + lone, ""},
      {"<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + lone, ""},
      {"<?XML version=\"1.0\"?>" + lone, "not valid UTF-8"},  // TinyXML ignores the case
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><?xml version=\"1.0\"?>" + lone, ""},
      {"<!-- \xE9 --><?xml version=\"1.0\"?><a>\xC3\xA9</a>", ""},  // read byte by byte before
      {"<a><?xml version=\"1.0\"?>\xC3</a>", ""},  // a declaration inside an element decides nothing
      {"<a/><?xml version=\"1.0\"?><b>\xC3</b>", "not valid UTF-8"},
      {bom + "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + lone, "byte-order mark"},
      {bom + "<a>\xE2\x82</a>", "not valid UTF-8"},
      {bom + "<a>\xF0\x9F\x93</a>", "not valid UTF-8"},
      {bom + "<a>\xF0\x9F\x93\x84</a>", ""},
      {bom + "<a>\x80</a>", "not valid UTF-8"},
      {bom + "<a>\xC1\xBF</a>", "not valid UTF-8"},
      {bom + "<a>\xE0\x9F\xBF</a>", "not valid UTF-8"},
      {bom + "<a>\xED\xA0\x80</a>", "not valid UTF-8"},
      {bom + "<a>\xF4\x90\x80\x80</a>", "not valid UTF-8"},
      {bom + "<a>\xF5\x80\x80\x80</a>", "not valid UTF-8"},
      {bom + "<a>\xEF\xBF\xBF</a>", ""},
      {bom + "<a>x\xF0", "not valid UTF-8"},
      {bom + std::string("<a>x\xF0\0\x9F\x93\x84", 10), "not valid UTF-8"},
  };
  for (const auto& c : cases) {
    const Status status = CheckXmlText(PrepareXmlText(c.bytes), kMaxElementNesting);
    if (c.reason.empty()) {
      EXPECT_TRUE(status.ok()) << c.bytes << ": " << status.reason();
    } else {
      EXPECT_FALSE(status.ok()) << c.bytes;
      EXPECT_NE(status.reason().find(c.reason), std::string::npos)
          << c.bytes << ": " << status.reason();
    }
  }
}

// TinyXML's time grows with the square of an element's attributes; files
// with more than a few are refused before it is given them.
TEST(CheckXmlText, RefusesElementsOfManyAttributes) {
  const auto element = [](int attributes) {
    std::string tag = "<annotation>\n<imageName";
    for (int i = 0; i < attributes; ++i) tag += " a" + std::to_string(i) + "=\"\"";
    return tag + ">a.jpg</imageName></annotation>";
  };
  EXPECT_TRUE(CheckXmlText(PrepareXmlText(element(kMaxAttributesPerElement)), 1000).ok());
  const Status status =
      CheckXmlText(PrepareXmlText(element(kMaxAttributesPerElement + 1)), 1000);
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.reason().find("an element with more than 100 attributes (on line 2)"),
            std::string::npos)
      << status.reason();
}

TEST(ParseXmlDocument, ParsesWhatPassesAndNothingElse) {
  TiXmlDocument read;
  ASSERT_TRUE(ParseXmlDocument("<a>\r\n<b>x</b></a>", &read).ok());
  ASSERT_NE(read.RootElement(), nullptr);
  EXPECT_EQ(read.RootElement()->FirstChildElement()->Row(), 2);

  TiXmlDocument refused;
  const Status status = ParseXmlDocument("\n" + Repeat("<a>", kMaxElementNesting + 1), &refused);
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.reason().find("nested deeper than 1000 levels (on line 2)"), std::string::npos)
      << status.reason();
  EXPECT_EQ(refused.FirstChild(), nullptr);
}

// One element of the root at a time, each must be what TinyXML's tree of the
// whole file holds, with the lines of its elements; the rest of the file (the
// root, the nodes around it, a fault and its line) must read as in the whole
// tree. The texts are those above, where TinyXML's walk is hard to follow,
// and files as users have them: whole, cut off, damaged after some regions.
TEST(RootElementStream, GivesTheElementsOfTinyXmlsWholeTree) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string region =
      "  <textRegion>\n    <regionID>3</regionID>\n    <regionType>paragraph</regionType>\n"
      "    <regionCoordinate>1,2,3,4</regionCoordinate>\n  </textRegion>\n";
  const std::string file = "<annotation>\n  <imageName>a.jpg</imageName>\n" +
                           Repeat(region, 3) + "</annotation>\n";
  std::vector<std::string> texts = NestingTexts();
  const std::vector<std::string> more = {
      file,
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + file,
      bom + file,
      file.substr(0, file.size() / 2),                                      // cut off in a region
      file.substr(0, file.rfind("</annotation>")),                          // without the end tag
      file.substr(0, file.rfind("</annotation>")) + "</annotatio>",         // a wrong end tag
      "<annotation><imageName>a</imageName><!-- x -- y -->" + region + "</annotation>",
      "<annotation><imageName>a</imageName>" + region + "<!-- not ended",
      "<annotation>text &am<imageName>a</imageName>p; more" + region + "</annotation>",
      "<annotation>&#x<imageName>a</imageName>41;</annotation>",
      // A text right before an element ends there, however the file goes on.
      "<annotation>\n =' <imageName>a</imageName>\n   ",
      "<annotation>x<imageName>a</imageName>",
      "<annotation>x<imageName>a</imageName>y",
      "<annotation>x<imageName>a</imageName><b/>y<c/>\n</annotation>",
      "<annotation>x > y<imageName>a</imageName> <!-- z -->",
      "<annotation><imageName/><a/><b></b>" + region + "<c x='1'/>\n</annotation>",
      "<annotation a=\"1\" b='2'>\n\n<imageName>a</imageName>\n</annotation><second><x/></second>",
      "<first/><annotation><imageName>a</imageName></annotation>",
      "<annotation><![CDATA[<imageName>]]><imageName>a</imageName></annotation>",
      "<annotation>\n<imageName>a</imageName>\n<textRegion>\n<regionID>1</regionID>\n"
      "<regionCoordinate>1,2</regionCoordinate>\n</textRegion>\n<textRegion>\n<regionID>",
      "<annotation>\n\n\n<imageName>\n\na</imageName x></annotation>",
      "<annotation><imageName>\xC3\xA9</imageName>\n" + region + "</annotation>",
      "",
      "no xml",
  };
  texts.insert(texts.end(), more.begin(), more.end());
  for (const std::string& bytes : texts) {
    EXPECT_EQ(testing::StreamDiffersFromTree(bytes), "") << bytes;
  }
}

}  // namespace
}  // namespace veld
