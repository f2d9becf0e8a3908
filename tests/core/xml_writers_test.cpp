// Every writer of XML writes well-formed files only: a text that XML cannot
// hold (bytes that are no UTF-8, control characters, noncharacters) is
// refused with its field and region named, and nothing is written; tabs and
// line ends, which XML holds, read back as themselves. The files written are
// checked by xmllint, a reader independent of the tool.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "formats/annotation_writer.h"
#include "formats/format_table.h"
#include "formats/page_writer.h"
#include "formats/xml_chars.h"
#include "support/temp_dir.h"
#include "support/xmllint.h"

namespace veld {
namespace {

using testing::NamesIn;
using testing::ReadBytes;
using testing::TempDir;
using Points = std::vector<cv::Point>;

// The corners run clockwise from the top left, with y pointing down. The box lies inside the 100 x
// 80 size that the annotations here state, so its points are not what a refusal is about.
const Points kBox = {{1, 2}, {30, 2}, {30, 40}, {1, 40}};

// Whether xmllint finds the file at `path` well-formed; true where there is
// no xmllint (the tool's own reading then still checks it).
bool WellFormedForXmllint(const std::string& path) {
  if (!testing::HaveXmllint()) return true;
  // With --noout xmllint prints nothing for a well-formed file, so the echo after && is the whole
  // output. 2>&1 adds its complaints to that output, so even a warning with exit code 0 makes the
  // comparison fail. The path stands in single quotes and must hold none itself.
  return testing::Shell("xmllint --noout '" + path + "' 2>&1 && echo well-formed") ==
         "well-formed\n";
}

// The formats that write one XML file per image.
std::vector<const Format*> XmlWriters() {
  // Keeps pointers to the entries, so the table behind Formats() must outlive the loop. Entries
  // without a write function are left out because the tests call format->write without checking
  // it.
  std::vector<const Format*> writers;
  for (const Format& format : Formats()) {
    if (format.write != nullptr) writers.push_back(&format);
  }
  return writers;
}

// The first region is always a good one and the second, with id "1", carries the type under test.
// A reason that names region "1" thus shows that the check goes on past the first region and names
// the right one.
ImageAnnotation TwoRegions(const std::string& name, const std::string& secondType) {
  return ImageAnnotation{name,
                         {Region{"paragraph", "0", kBox}, Region{secondType, "1", kBox}},
                         "100",
                         "80"};
}

TEST(FirstNonXmlChar, FindsTheFirstCharacterXmlCannotHold) {
  // Some literals are split in two, as in "\xDF" "e": a hex escape takes every hex digit that
  // follows, and e is one, so unsplit it would be read as the single escape \xDFe.
  const struct {
    std::string text;
    std::size_t at;  // npos: none
  } cases[] = {
      {"", std::string::npos},
      {"page_014.jpg", std::string::npos},
      {"a\tb\nc\rd", std::string::npos},
      {"\x7F\xC2\x85", std::string::npos},              // DEL and NEL: XML holds them
      {"\xC3\xA9\xF0\x9F\x93\x84", std::string::npos},  // two and four bytes
      {"\xEF\xBF\xBD\xF4\x8F\xBF\xBF", std::string::npos},  // U+FFFD and U+10FFFF
      {"a\x01", 1},
      {std::string("ab\0c", 4), 2},
      {"\x0B", 0},
      {"\x0C", 0},
      {"x\x1F", 1},
      {"ab\xFF", 2},
      {"Stra\xDF" "e", 4},  // Latin-1
      {"\xC3", 0},          // a lead byte without its continuation
      {"\xC0\xAF", 0},      // an overlong "/"
      {"\xED\xA0\x80", 0},  // a surrogate
      {"x\xEF\xBF\xBE", 1},  // U+FFFE
      {"\xEF\xBF\xBF", 0},   // U+FFFF
      {"\xF4\x90\x80\x80", 0},  // beyond U+10FFFF
  };
  for (const auto& c : cases) {
    // A text without such a character is reported by its size, not by npos, so npos in the table
    // is translated here: "page_014.jpg" must give 12, and the empty text 0.
    const std::size_t expected = c.at == std::string::npos ? c.text.size() : c.at;
    // PrintToString escapes the control characters and stray bytes, so a failure message stays
    // readable.
    EXPECT_EQ(FirstNonXmlChar(c.text), expected) << ::testing::PrintToString(c.text);
  }
}

TEST(CheckWrittenXml, FindsWhatXmlCannotHoldWhereverItStands) {
  // Two bytes of mark and 12 characters of two bytes each make 26. The length has to be given,
  // since a string built from the bare literal would end at the first zero byte, after three
  // bytes. The literal is split before the digits 1 and 2 because "\01" would be read as one octal
  // escape.
  const std::string utf16(  // <a>&#12;</a> with its byte-order mark
      "\xFF\xFE<\0a\0>\0&\0#\0" "1\0" "2\0;\0<\0/\0a\0>\0", 26);
  const struct {
    std::string text;
    std::string reason;  // "" when Ok
  } cases[] = {
      {"<a b=\"x&#9;y&#x0A;\">t&#13;&amp;#1;</a>", ""},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>Gr\xFC\xDF" "e</a>", ""},
      {"<!-- &#1; is no reference here --><a/>", ""},
      {"<a><![CDATA[&#x1;]]></a>", ""},
      {"<a>x&#12;</a>", "the text in \"a\" holds a form feed (after \"x\")"},
      {"<a><b id=\"r7\"><c d=\"&#x1;\"/></b></a>",
       "the attribute \"d\" in \"c\" inside \"b\" \"r7\" holds the control character U+0001"},
      {"<a>\x01</a>", "the text in \"a\" holds the control character U+0001 (at its start)"},
      {"<a>&#xFFFE;</a>", "holds the noncharacter U+FFFE"},
      {"<a>caf\xE9</a>", "holds the byte 0xE9, which is not UTF-8 (after \"caf\")"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\x02</a>",
       "holds the control character U+0002"},
      {"<!-- \x02 --><a/>", "a comment before the root element holds"},
      {"<?pi \x02?><a/>", "a processing instruction before the root element holds"},
      {utf16, "the text in \"a\" holds a form feed"},
      // A text that is plainly of such characters is not parsed; any other
      // must parse.
      {"<a><b></a>", ""},
      {"<a>&#1;<b></a>", "the file would not be well-formed XML ("},
  };
  for (const auto& c : cases) {
    const Status status = CheckWrittenXml(c.text);
    // Checks both directions: a text with a reason must be refused and one without must pass. The
    // reason itself is then searched for as a part of the message, so a case may state only the
    // words that matter to it.
    EXPECT_EQ(status.ok(), c.reason.empty()) << ::testing::PrintToString(c.text);
    if (c.reason.empty()) continue;
    EXPECT_NE(status.reason().find(c.reason), std::string::npos)
        << ::testing::PrintToString(c.text) << ": " << status.reason();
  }
}

TEST(XmlWriters, RefuseATextXmlCannotHoldNamingItAndWriteNothing) {
  const struct {
    const char* what;
    ImageAnnotation annotation;
    std::string reason;
  } cases[] = {
      {"an image name in Latin-1", TwoRegions("Stra\xDF" "e.jpg", "title"),
       "the image name holds the byte 0xDF, which is not UTF-8 (after \"Stra\"): "
       "XML cannot hold it"},
      {"an image name that starts with a byte of no UTF-8", TwoRegions("\xFF.jpg", "title"),
       "the image name holds the byte 0xFF, which is not UTF-8 (at its start)"},
      {"a zero byte in a type", TwoRegions("a.jpg", std::string("ti\0tle", 6)),
       "the type of region \"1\" holds a zero byte (after \"ti\")"},
      {"a noncharacter in a type", TwoRegions("a.jpg", "x\xEF\xBF\xBE"),
       "the type of region \"1\" holds the noncharacter U+FFFE (after \"x\")"},
      {"a surrogate in a type", TwoRegions("a.jpg", "\xED\xA0\x80"),
       "the type of region \"1\" holds the byte 0xED, which is not UTF-8 (at its start)"},
      {"a type cut inside a character", TwoRegions("a.jpg", "caption\xE2\x82"),
       "the type of region \"1\" holds the byte 0xE2, which is not UTF-8 (after \"caption\")"},
  };
  // Runs every case against every writer of the table, so a format that gains a write function is
  // held to the same refusals and the same wording without a change here.
  for (const Format* format : XmlWriters()) {
    for (const auto& c : cases) {
      TempDir dir;
      // The target exists before the write. A writer that opened or emptied it before checking the
      // texts would lose "old", which the check after the write would show.
      const std::string path = dir.WriteBytes("out.xml", "old");
      FormatOptions options;
      options.now = "2030-01-01T00:00:00";
      const Status status = format->write(c.annotation, path, options);
      EXPECT_FALSE(status.ok()) << format->id << ", " << c.what;
      EXPECT_NE(status.reason().find(c.reason), std::string::npos)
          << format->id << ", " << c.what << ": " << status.reason();
      EXPECT_EQ(ReadBytes(path), "old") << format->id << ", " << c.what;
      // The folder must still hold just this one file, so a temporary file left beside the target
      // after a refusal fails here too.
      EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"out.xml"})
          << format->id << ", " << c.what;
    }
  }
}

// The own dialect writes every text as the text of an element, where XML
// cannot hold a control character other than a tab or line end; it also
// writes the ids, the stated size as text and the class as a tag name.
TEST(XmlWriters, TheOwnDialectRefusesItsOtherTextsToo) {
  // This region comes first in each annotation, so a fault in the second one is found only by a
  // check that goes through all regions. The cases for width and height hold it alone, which
  // leaves the size as the only fault.
  const XmlRegion good{"textRegion", "0", "title", kBox};
  const struct {
    const char* what;
    XmlAnnotation annotation;
    // A region is normally named by its id. When the id is itself the text at fault, the reason
    // gives the region's place instead, counted from 1: "good" is number 1, so the bad id belongs
    // to region number 2.
    std::string reason;
  } cases[] = {
      {"a control character in a type",
       XmlAnnotation{"a.jpg", "100", "80", {good, {"unknown", "1", "para\x01", kBox}}},
       "the type of region \"1\" holds the control character U+0001 (after \"para\")"},
      {"a vertical tab in a type",
       XmlAnnotation{"a.jpg", "100", "80", {good, {"unknown", "1", "x\x0B", kBox}}},
       "the type of region \"1\" holds a vertical tab (after \"x\")"},
      {"an id", XmlAnnotation{"a.jpg", "100", "80", {good, {"textRegion", "\x1F" "1", "title", kBox}}},
       "the id of region number 2 holds the control character U+001F (at its start)"},
      {"the width", XmlAnnotation{"a.jpg", "100\x0C", "80", {good}},
       "the image width holds a form feed (after \"100\")"},
      {"the height", XmlAnnotation{"a.jpg", "100", "8\xC3", {good}},
       "the image height holds the byte 0xC3, which is not UTF-8 (after \"8\")"},
      {"a class that is no tag of the dialect",
       XmlAnnotation{"a.jpg", "100", "80", {good, {"text Region", "1", "title", kBox}}},
       "the class of region \"1\", \"text Region\", is none of the region classes"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const Status status = WriteAnnotationXml(c.annotation, dir.File("out.xml"));
    EXPECT_FALSE(status.ok()) << c.what;
    EXPECT_NE(status.reason().find(c.reason), std::string::npos) << c.what << ": "
                                                                 << status.reason();
    // Here no target exists beforehand, unlike in the test above, so an empty folder shows that a
    // refused write creates neither the file nor a part of it.
    EXPECT_TRUE(NamesIn(dir.path()).empty()) << c.what;
  }
}

TEST(XmlWriters, TabsAndLineEndsReadBackAsThemselves) {
  // An XML reader turns a plain carriage return into a line feed, and a plain tab or line end in
  // an attribute value into a space. The name comes back unchanged only if a writer puts character
  // references where its format needs them.
  const std::string name = "scan\t1\n2\r3.jpg";
  // Two of the types begin or end with a tab, so a reader that trims blanks around a text fails as
  // well as one that changes them inside it.
  const std::string types[] = {"\tindented", "two\nlines", "cr\rin it", "tab\tat the end\t"};
  ImageAnnotation annotation{name, {}, "100", "80"};
  for (const std::string& type : types) {
    // The id is taken from the size before the region is added, so the ids run "0", "1", "2", "3"
    // and equal the indexes used in the comparison below.
    annotation.regions.push_back(
        Region{type, std::to_string(annotation.regions.size()), kBox});
  }
  for (const Format* format : XmlWriters()) {
    TempDir dir;
    FormatOptions options;
    options.now = "2030-01-01T00:00:00";
    const std::string path = dir.File("out.xml");
    const Status status = format->write(annotation, path, options);
    // Stops the test at the first writer that fails, since everything below reads the file it
    // should have written.
    ASSERT_TRUE(status.ok()) << format->id << ": " << status.reason();
    const std::string bytes = ReadBytes(path);
    EXPECT_TRUE(WellFormedForXmllint(path)) << format->id << ":\n" << bytes;
    EXPECT_TRUE(CheckWrittenXml(bytes).ok()) << format->id << ": "
                                             << CheckWrittenXml(bytes).reason();
    const ReadOutcome read = ReadAnnotationXml(path);
    ASSERT_EQ(read.result, ReadResult::kRead) << format->id << ": " << read.reason;
    // The reader has to recognize the file as the format that wrote it. Otherwise the texts could
    // match although the file was taken for another format.
    EXPECT_EQ(read.format, format->id);
    EXPECT_EQ(read.annotation.imageName, name) << format->id;
    // Must be an ASSERT: the loop below indexes the regions read by the count of those written,
    // and would run past the end if some were missing.
    ASSERT_EQ(read.annotation.regions.size(), annotation.regions.size()) << format->id;
    for (std::size_t i = 0; i < annotation.regions.size(); ++i) {
      EXPECT_EQ(read.annotation.regions[i].regionType, annotation.regions[i].regionType)
          << format->id << " #" << i;
      EXPECT_EQ(read.annotation.regions[i].regionPoints, kBox) << format->id << " #" << i;
    }
  }
}

// A page-content file writes a type of its own into custom, whose escapes
// ("\u0001") carry control characters, as other writers of custom values
// escape them; its image name is an attribute, which cannot.
TEST(PageWriter, ControlCharactersOfATypeAreEscapedInCustom) {
  const std::string types[] = {"para\x01", "x\x0B", "\x1F" "lead", "tab\tand\nline"};
  ImageAnnotation annotation{"a.jpg", {}, "100", "80"};
  for (const std::string& type : types) {
    annotation.regions.push_back(
        Region{type, std::to_string(annotation.regions.size()), kBox});
  }
  TempDir dir;
  PageWriteOptions options;
  options.now = "2030-01-01T00:00:00";
  const std::string path = dir.File("out.xml");
  const Status status = WritePageXml(annotation, path, options);
  ASSERT_TRUE(status.ok()) << status.reason();
  EXPECT_TRUE(WellFormedForXmllint(path)) << ReadBytes(path);
  EXPECT_NE(ReadBytes(path).find("custom=\"structure {type:para\\u0001;}\""), std::string::npos)
      << ReadBytes(path);
  const ReadOutcome read = ReadAnnotationXml(path);
  ASSERT_EQ(read.result, ReadResult::kRead) << read.reason;
  ASSERT_EQ(read.annotation.regions.size(), annotation.regions.size());
  for (std::size_t i = 0; i < annotation.regions.size(); ++i) {
    // Compared with the original types, not the escaped ones: the reader has to undo what the
    // writer did to custom.
    EXPECT_EQ(read.annotation.regions[i].regionType, annotation.regions[i].regionType) << i;
  }
  // The regions stay as they were when the write above succeeded, so the refusal has to come from
  // the name.
  annotation.imageName = "a\x01.jpg";
  const Status name = WritePageXml(annotation, dir.File("name.xml"), options);
  EXPECT_NE(name.reason().find("the image name holds the control character U+0001"),
            std::string::npos)
      << name.reason();
}

// A page-content file is read as pugixml reads it, which takes characters
// that XML cannot hold (by character reference, or as bytes of no UTF-8);
// a save into its document must not write them back.
TEST(PageWriter, AnEditedDocumentHoldingWhatXmlCannotHoldIsNotWritten) {
  // Puts "before" between the declaration and the root element, and "region" inside the page. The
  // declaration names UTF-8, which is what makes the lone byte 0xE9 of one case an error; in
  // Latin-1 it would be a valid letter.
  const auto file = [](const std::string& before, const std::string& region) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + before +
           "<PcGts xmlns=\"http://schema.primaresearch.org/PAGE/gts/pagecontent/2019-07-15\">"
           "<Metadata><Creator>ocr</Creator><Created>2020-01-01T00:00:00</Created>"
           "<LastChange>2020-01-01T00:00:00</LastChange></Metadata>"
           "<Page imageFilename=\"a.jpg\" imageWidth=\"100\" imageHeight=\"80\">" +
           region + "</Page></PcGts>\n";
  };
  const std::string coords = "<Coords points=\"1,1 50,1 50,20 1,20\"/>";
  const struct {
    const char* what;
    std::string bytes;
    std::string reason;  // "" for a document that is written
  } cases[] = {
      {"a form feed by reference in a text",
       file("", "<TextRegion id=\"r1\">" + coords +
                    "<TextEquiv><Unicode>page&#12;break</Unicode></TextEquiv></TextRegion>"),
       "the text in \"Unicode\" inside \"TextRegion\" \"r1\" holds a form feed (after \"page\")"},
      {"a byte of no UTF-8 in a text",
       file("", "<TextRegion id=\"r1\">" + coords +
                    "<TextEquiv><Unicode>caf\xE9</Unicode></TextEquiv></TextRegion>"),
       "holds the byte 0xE9, which is not UTF-8 (after \"caf\")"},
      {"a control character by reference in an attribute",
       file("", "<TextRegion id=\"r1\" comments=\"a&#x1;\">" + coords + "</TextRegion>"),
       "the attribute \"comments\" in \"TextRegion\" \"r1\" holds the control character U+0001"},
      {"a control character in a comment before the root",
       file("<!-- \x02 -->\n", "<TextRegion id=\"r1\">" + coords + "</TextRegion>"),
       "a comment before the root element holds the control character U+0002"},
      {"tabs and line ends by reference, which XML holds",
       file("", "<TextRegion id=\"r1\" comments=\"a&#9;b&#10;c&#13;\">" + coords +
                    "<TextEquiv><Unicode>a\tb\nc</Unicode></TextEquiv></TextRegion>"),
       ""},
      // Its type holds the control character, which the escape carries.
      {"a control character escaped in custom",
       file("", "<TextRegion id=\"r0\" comments=\"a&#9;b&#10;c&#13;\">" + coords +
                    "</TextRegion><UnknownRegion id=\"r1\" custom=\"structure "
                    "{type:license\\u0019plate;}\">" + coords + "</UnknownRegion>"),
       ""},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string source = dir.WriteBytes("page.xml", c.bytes);
    ReadOutcome read = ReadAnnotationXml(source);
    ASSERT_EQ(read.result, ReadResult::kRead) << c.what << ": " << read.reason;
    ASSERT_FALSE(read.annotation.regions.empty()) << c.what;
    // Edits the first region only. In the refused cases the bad character lies elsewhere in the
    // document, in a text, an attribute or a comment, so checking the annotation's own fields
    // would not find it. In the last case the edit falls on r0, and r1 keeps its type with the
    // escaped character.
    read.annotation.regions[0].regionType = "caption";
    PageWriteOptions options;
    options.now = "2030-01-01T00:00:00";
    const std::string out = dir.WriteBytes("out.xml", "old");
    const Status status = WritePageXml(read.annotation, out, options);
    if (c.reason.empty()) {
      ASSERT_TRUE(status.ok()) << c.what << ": " << status.reason();
      EXPECT_TRUE(WellFormedForXmllint(out)) << c.what << ":\n" << ReadBytes(out);
      // The value below is looked up with an XPath expression, which needs xmllint; without it the
      // case ends with the successful write.
      if (!testing::HaveXmllint()) continue;
      // local-name() is needed because the elements are in the PAGE namespace, which a bare name
      // would not match. string() takes the first region found, and in both written cases that one
      // has the same comments. Its tab and line ends must have been written as references again,
      // or they would read back as spaces.
      EXPECT_EQ(testing::XPathValue(out, "string(//*[local-name()='TextRegion']/@comments)"),
                "a\tb\nc\r")
          << c.what;
      continue;
    }
    EXPECT_FALSE(status.ok()) << c.what;
    // rfind from position 0 can match only at the start, so this asks whether the reason begins
    // with these words. They tell a refusal of the finished document from one of a single field,
    // such as "the image name holds".
    EXPECT_EQ(status.reason().rfind("the file would not be well-formed XML: ", 0), 0u)
        << status.reason();
    EXPECT_NE(status.reason().find(c.reason), std::string::npos) << c.what << ": "
                                                                 << status.reason();
    EXPECT_EQ(ReadBytes(out), "old") << c.what;
  }
}

}  // namespace
}  // namespace veld
