/*
 * Tests the reading of annotation XML: ParseCoordinateList on single lists, and ReadAnnotationXml
 * on files written into a TempDir, on the writer's output and on a corpus folder when there is
 * one. Most tests are tables: a loop writes or picks a file, reads it and compares the ReadOutcome
 * with the expected values, the annotation through ExpectSame. ReadCapturing does the reading
 * where a test also demands that nothing reaches standard output. The corpus tests skip themselves
 * when LabelMeDir gives an empty path.
 */
#include "formats/annotation_reader.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "formats/annotation_writer.h"
#include "formats/format_table.h"
#include "model/coordinate_range.h"
#include "support/temp_dir.h"

namespace veld {
namespace {

using testing::TempDir;
using Points = std::vector<cv::Point>;
constexpr ReadResult kRead = ReadResult::kRead;
constexpr ReadResult kReadInPart = ReadResult::kReadInPart;
constexpr ReadResult kRefused = ReadResult::kRefused;

// Compares two annotations field by field and their regions in list order. `what` names the case
// in a failure message, since most calls come from loops over many cases.
void ExpectSame(const ImageAnnotation& actual, const ImageAnnotation& expected,
                const std::string& what) {
  EXPECT_EQ(actual.imageName, expected.imageName) << what;
  EXPECT_EQ(actual.imageWidth, expected.imageWidth) << what;
  EXPECT_EQ(actual.imageHeight, expected.imageHeight) << what;
  // Fatal, because the loop below indexes both lists up to the expected size and would run past a
  // shorter actual one. ASSERT leaves only this function: the calling test goes on with its next
  // case.
  ASSERT_EQ(actual.regions.size(), expected.regions.size()) << what;
  for (std::size_t i = 0; i < expected.regions.size(); ++i) {
    EXPECT_EQ(actual.regions[i].regionType, expected.regions[i].regionType) << what << " #" << i;
    EXPECT_EQ(actual.regions[i].regionID, expected.regions[i].regionID) << what << " #" << i;
    EXPECT_EQ(actual.regions[i].regionPoints, expected.regions[i].regionPoints)
        << what << " #" << i;
  }
}

// Reads `path` and returns what went to standard output on the way.
ReadOutcome ReadCapturing(const std::string& path, std::string* printed) {
  ::testing::internal::CaptureStdout();
  // The outcome is kept in a variable so that the capture can be ended before returning. gtest
  // allows one capture of standard output at a time, so one left open would break the next call.
  ReadOutcome outcome = ReadAnnotationXml(path);
  *printed = ::testing::internal::GetCapturedStdout();
  return outcome;
}

// Replaces each occurrence of `from`, left to right, in its own copy of the text. `from` must not
// be empty: an empty text is found at every position, and the loop would not end.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    // The search goes on behind the inserted text. With "\n" replaced by "\r\n" the new "\n" is
    // thus passed over; searching again from `at` would find it each time and never finish.
    text.replace(at, from.size(), to);
  }
  return text;
}

// A list either gives exactly the points shown or is refused as a whole. Numbers pair up as x and
// y, and a lone last one is dropped: "10,20,30" gives the single point (10, 20). Fractions are cut
// toward zero, so "-12.75" gives -12. One comma may end the list, but an empty number before
// another comma is refused. The limit is inclusive: 100000000 passes in either sign, 100000001
// does not.
TEST(ParseCoordinateList, FollowsTheTokenRule) {
  const struct {
    std::string text;
    std::optional<Points> points;  // nullopt: the list is refused
  } cases[] = {
      {"124,210,1116,210", Points{{124, 210}, {1116, 210}}},
      {"", Points{}},
      {"10,20,30", Points{{10, 20}}},
      {"5,6,7", Points{{5, 6}}},
      {"10,20,", Points{{10, 20}}},
      {"5", Points{}},
      {"5,", Points{}},
      {" 5, 6", Points{{5, 6}}},
      {"\t\n5,\r6", Points{{5, 6}}},
      {"+5,-6", Points{{5, -6}}},
      {"12 ,7 ", Points{{12, 7}}},
      {"12.75,3", Points{{12, 3}}},
      {"-12.75,3.,0.5,7", Points{{-12, 3}, {0, 7}}},
      {"-100000000,100000000", Points{{-kMaxCoordinate, kMaxCoordinate}}},
      {"\v5,\f-6", Points{{5, -6}}},
      {"007,-0", Points{{7, 0}}},
      {"5,,6", std::nullopt},
      {",5,6", std::nullopt},
      {"5,6,,", std::nullopt},
      {",", std::nullopt},
      {"x1,2", std::nullopt},
      {"1,2,x", std::nullopt},  // a dropped lone number must still be a number
      {"+-5,6", std::nullopt},
      {"- 5,6", std::nullopt},
      {"+,6", std::nullopt},
      {"99999999999,1", std::nullopt},
      {"1,2,99999999999", std::nullopt},
      {"2147483648,0", std::nullopt},
      {"0,-2147483649", std::nullopt},
      {"100000001,0", std::nullopt},
      {"0,-100000001", std::nullopt},
      {"-2147483648,2147483647", std::nullopt},
      {"--5,6", std::nullopt},
      {"-+5,6", std::nullopt},
      // Nothing but blanks may follow a number: what does would make it a
      // different number, and cutting it off would misread it.
      {"12px,7", std::nullopt},
      {"1e9,5", std::nullopt},
      {"1E2,5", std::nullopt},
      {"0x10,5", std::nullopt},
      {"5,6,1.5.2,7", std::nullopt},
      {".5,6", std::nullopt},
      {"5,6,7,8x", std::nullopt},
      {"1,2 3,4", std::nullopt},  // a blank is no separator here: two numbers
      {"1,2\t3,4", std::nullopt},
      {"1,2\n3,4", std::nullopt},
      {"1,2\xC2\xA0" "3,4", std::nullopt},  // a no-break space
      {"1,2\xC2\xA0", std::nullopt},
      {"1,2,3\xFF", std::nullopt},
      {"99999999999.5,1", std::nullopt},
  };
  for (const auto& c : cases) {
    // A point that no case expects, so the checks can tell an output that was replaced from one
    // left alone. A list that parses must clear it, even when the result is empty; a refused list
    // must leave it in place.
    Points points = {{-9, -9}};
    const Status status = ParseCoordinateList(c.text, &points);
    if (c.points) {
      EXPECT_TRUE(status.ok()) << '"' << c.text << "\": " << status.reason();
      EXPECT_EQ(points, *c.points) << '"' << c.text << '"';
    } else {
      EXPECT_FALSE(status.ok()) << '"' << c.text << '"';
      EXPECT_FALSE(status.reason().empty()) << '"' << c.text << '"';
      EXPECT_EQ(points, (Points{{-9, -9}})) << '"' << c.text << "\" changed the points";
    }
  }
}

// The first element under the root decides the dialect: imageName for the tool's own, filename for
// the polygon one. In the polygon dialect, position counts and not the tag: the first element of
// imagesize is the height and the second the width, so ncols 640, nrows 480 reads as height 640,
// width 480, and a later imagesize with only h 100 changes the height alone. Likewise a pt of y 3,
// x 4 is the point (3, 4). An object without an id gets the region ID "n".
TEST(ReadAnnotationXml, ReadsBothDialectsByTheirRules) {
  // Compared with the region read from `<otherRegion/>`, so that case checks against the type's
  // own defaults, whatever they are, and not against values spelled out here.
  const Region noRegion;
  const struct {
    const char* what;
    // Written to disk as they stand, without the annotation writer, so a case can hold comments,
    // unknown tags, repeated elements or a file cut short.
    std::string bytes;
    // The initialisers run name, regions, height, width: "20", "10" at the end of a case means
    // height 20 and width 10, although the XML of the first case gives the width first.
    ImageAnnotation annotation;  // the default one when refused
    ReadResult result;
    std::string format;  // the format the outcome names; "" when refused
  } cases[] = {
      {"own dialect under a root of any name, with comments anywhere",
       "<page><!-- a --><imageName>a.jpg</imageName><!-- b --><imageWidth>10</imageWidth>"
       "<imageHeight>20</imageHeight><textRegion><!-- c --><regionID>0</regionID><!-- d -->"
       "<regionType>paragraph</regionType><regionCoordinate>1,2,3,4</regionCoordinate>"
       "</textRegion></page>",
       ImageAnnotation{"a.jpg", {Region{"paragraph", "0", {{1, 2}, {3, 4}}}}, "20", "10"}, kRead,
       "veld"},
      {"the four region elements are read; other tags, near misses too, are not",
       "<annotation><imageName>a.jpg</imageName>"
       "<textRegion><regionID>0</regionID></textRegion>"
       "<separator><regionID>x</regionID></separator>"
       "<imageRegion><regionID>1</regionID></imageRegion>"
       "<TextRegion><regionID>x</regionID></TextRegion>"
       "<otherRegion><regionID>2</regionID></otherRegion>"
       "<imageNames>b.jpg</imageNames><ImageName>c.jpg</ImageName>"
       "<unknown><regionID>3</regionID><regionType>separator</regionType></unknown>"
       "</annotation>",
       ImageAnnotation{"a.jpg",
                       {Region{"", "0", {}}, Region{"", "1", {}}, Region{"", "2", {}},
                        Region{"separator", "3", {}}},
                       "", ""},
       kRead, "veld"},
      {"repeated elements: the last one wins; a region's children in any order",
       "<annotation><imageName>a.jpg</imageName><imageHeight>1</imageHeight>"
       "<imageName>b.jpg</imageName><imageHeight>2</imageHeight>"
       "<unknown><regionCoordinate>1,1</regionCoordinate><regionType>title</regionType>"
       "<regionCoordinate>5,6,7</regionCoordinate><regionID>4</regionID></unknown>"
       "</annotation>",
       ImageAnnotation{"b.jpg", {Region{"title", "4", {{5, 6}}}}, "2", ""}, kRead, "veld"},
      {"empty elements read as empty texts; a region without children is the default",
       "<annotation><imageName/><imageWidth></imageWidth><imageHeight> </imageHeight>"
       "<unknown><regionID></regionID><regionType><!-- x -->t</regionType>"
       "<regionCoordinate/></unknown><otherRegion/></annotation>",
       ImageAnnotation{"", {Region{"", "", {}}, noRegion}, "", ""}, kRead, "veld"},
      {"own dialect: a coordinate list with an empty number",
       "<annotation><imageName>a.jpg</imageName>"
       "<textRegion><regionCoordinate>1,2</regionCoordinate></textRegion>"
       "<textRegion><regionCoordinate>5,,6</regionCoordinate></textRegion></annotation>",
       ImageAnnotation{}, kRefused, ""},
      {"own dialect: eleven nines",
       "<annotation><imageName>a.jpg</imageName><textRegion>"
       "<regionCoordinate>99999999999,1</regionCoordinate></textRegion></annotation>",
       ImageAnnotation{}, kRefused, ""},
      {"the image name not first: neither dialect",
       "<annotation><imageWidth>10</imageWidth><imageName>a.jpg</imageName>"
       "<imageHeight>20</imageHeight><textRegion><regionID>0</regionID></textRegion>"
       "</annotation>",
       ImageAnnotation{}, kRefused, ""},
      {"a root without elements: neither dialect", "<annotation>text</annotation>",
       ImageAnnotation{}, kRefused, ""},
      {"the file name not first: neither dialect",
       "<annotation><folder>f</folder><filename>a.jpg</filename></annotation>",
       ImageAnnotation{}, kRefused, ""},
      {"polygon dialect: only objects whose second element reads exactly 0",
       "<?xml version=\"1.0\"?><labelme><filename>a.jpg</filename>"
       "<object><name>zero</name><deleted>0</deleted></object>"
       "<object><name>one</name><deleted>1</deleted></object>"
       "<object><name>double</name><deleted>00</deleted></object>"
       "<object><name>two zeros</name><deleted>0 0</deleted></object>"
       "<object><name>empty</name><deleted></deleted></object>"
       "<object><name>alone</name></object>"
       "<object><deleted>0</deleted><name>first</name></object>"
       "<object><name>other tag</name><flag>0</flag></object>"
       "<object><name>wrapped</name><deleted>\r\n 0 \r\n</deleted></object>"
       "<object><name>comment</name><!-- 0 --><deleted>0</deleted></object>"
       "</labelme>",
       ImageAnnotation{"a.jpg",
                       {Region{"zero", "n", {}}, Region{"other tag", "n", {}},
                        Region{"wrapped", "n", {}}, Region{"comment", "n", {}}},
                       "", ""},
       kRead, "polygon"},
      {"polygon dialect: the size by position; a missing size element keeps the field",
       "<annotation><filename>a.jpg</filename>"
       "<imagesize><ncols>640</ncols><nrows>480</nrows><depth>3</depth></imagesize>"
       "<imagesize><h>100</h></imagesize><imagesize/></annotation>",
       ImageAnnotation{"a.jpg", {}, "100", "480"}, kRead, "polygon"},
      {"polygon dialect: points, polygons, repeated elements",
       "<annotation><filename>a.jpg</filename><filename>b.jpg</filename>"
       "<object><name>car</name><deleted>0</deleted><id>7</id>"
       "<polygon><username>u</username><pt><x>1</x><y>2</y></pt><box>9</box>"
       "<pt><y>3</y><x>4</x></pt><pt><x> +5 </x><y>12.75</y><z>9</z></pt></polygon>"
       "<attributes>a</attributes><polygon><pt><a>-6</a><b>7</b></pt></polygon>"
       "<name>bus</name><id>8</id></object></annotation>",
       ImageAnnotation{"b.jpg", {Region{"bus", "8", {{1, 2}, {3, 4}, {5, 12}, {-6, 7}}}}, "",
                       ""},
       kRead, "polygon"},
      {"polygon dialect: a skipped object is not read at all",
       "<annotation><filename>a.jpg</filename><object><name>car</name><deleted>1</deleted>"
       "<polygon><pt><x>x</x></pt></polygon></object></annotation>",
       ImageAnnotation{"a.jpg", {}, "", ""}, kRead, "polygon"},
      {"polygon dialect: a pt with one element",
       "<annotation><filename>a.jpg</filename><object><name>car</name><deleted>0</deleted>"
       "<polygon><pt><x>1</x></pt></polygon></object></annotation>",
       ImageAnnotation{}, kRefused, ""},
      {"polygon dialect: a pt with a word for x",
       "<annotation><filename>a.jpg</filename><object><name>car</name><deleted>0</deleted>"
       "<polygon><pt><x>abc</x><y>1</y></pt></polygon></object></annotation>",
       ImageAnnotation{}, kRefused, ""},
      {"a file cut short is read up to the cut, and said to be damaged",
       "<annotation>\n<imageName>a.jpg</imageName>\n<textRegion><regionID>0</regionID>"
       "<regionCoordinate>1,2</regionCoordinate></textRegion>\n",
       ImageAnnotation{"a.jpg", {Region{"", "0", {{1, 2}}}}, "", ""}, kReadInPart, "veld"},
  };
  // The cases share this folder and the name in.xml, so each file has to be written and read
  // before the next case replaces it.
  TempDir dir;
  for (const auto& c : cases) {
    std::string printed;
    const ReadOutcome outcome = ReadCapturing(dir.WriteBytes("in.xml", c.bytes), &printed);
    EXPECT_EQ(printed, "") << c.what;
    EXPECT_EQ(outcome.result, c.result) << c.what << ": " << outcome.reason;
    // A reason comes with a refusal and with a partial read alike; only a full read has none.
    EXPECT_EQ(outcome.reason.empty(), c.result == kRead) << c.what;
    // The refused cases here do have a root; what is wrong lies in the elements below it. The flag
    // must stay false for them, and for the file that was cut short.
    EXPECT_FALSE(outcome.noRootElement) << c.what;
    EXPECT_EQ(outcome.format, c.format) << c.what;
    // For refused cases this also checks that nothing read before the faulty element is left in
    // the outcome: the good list "1,2" ahead of "5,,6" must not show up.
    ExpectSame(outcome.annotation, c.annotation, c.what);
  }
}

// Files that give no root element, and files that are not read at all, are
// refused with the reason in the user's terms; the caller learns that there
// was no root (its command prints the word for it), and the reader itself
// prints nothing.
TEST(ReadAnnotationXml, AFileWithoutARootElementIsRefusedAndSaidSo) {
  TempDir dir;
  // The length is passed because the text holds zero bytes: built from the literal alone, the
  // string would end at the first of them. 16 is the two bytes of the mark and seven characters of
  // two bytes each.
  const std::string utf16Le("\xFF\xFE<\0a\0n\0n\0o\0t\0>\0", 16);
  const std::string utf16Be("\xFE\xFF\0<\0a\0n\0n\0o\0t\0>", 16);
  // Seven characters of two bytes and no byte order mark, hence 14: the encoding has to be
  // recognised without the mark.
  const std::string utf16NoMark("<\0a\0>\0<\0/\0a\0>\0", 14);
  // A complete file that reads well by itself. In doctype.xml and huge.xml it is the content, so
  // the refusal there can come only from the declarations or from the size.
  const std::string own = "<annotation><imageName>a.jpg</imageName></annotation>";
  dir.WriteBytes("empty.xml", "");
  dir.WriteBytes("blank.xml", " \n\t\n");
  dir.WriteBytes("text.xml", "imageName a.jpg");
  dir.WriteBytes("comment.xml", "<!-- <annotation> -->\n");
  dir.WriteBytes("utf16le.xml", utf16Le);
  dir.WriteBytes("utf16be.xml", utf16Be);
  dir.WriteBytes("utf16.xml", utf16NoMark);
  dir.WriteBytes("doctype.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE annotation [\n"
                                "  <!ENTITY page \"a.jpg\">\n]>\n" + own);
  std::filesystem::create_directory(dir.File("folder.xml"));
  // Opening a pipe for reading normally waits until someone opens it for writing. No one does
  // here, so a reader that opened it before checking its kind would hang the test, not fail it.
  ASSERT_EQ(mkfifo(dir.File("pipe.xml").c_str(), 0600), 0);
  // A sparse file: its size is refused before a byte of it is read.
  std::filesystem::resize_file(dir.WriteBytes("huge.xml", own), 3'000'000'000);
  // Two paths are not made above: missing.xml, and /dev/zero, which has no end and so must be
  // refused for its kind and not after reading. The sizes in the last reason show the unit used:
  // 3,000,000,000 bytes are said to be 3.0 GB, in powers of ten.
  const struct {
    std::string path;
    std::string reason;  // a part of the reason
  } cases[] = {
      {dir.File("missing.xml"), "the file does not exist"},
      {dir.File("empty.xml"), "empty"},
      {dir.File("blank.xml"), "empty"},
      {dir.File("text.xml"), "no XML element"},
      {dir.File("comment.xml"), "no root element"},
      {dir.File("utf16le.xml"), "UTF-16 is not supported: save the file as UTF-8"},
      {dir.File("utf16be.xml"), "UTF-16 is not supported: save the file as UTF-8"},
      {dir.File("utf16.xml"), "UTF-16 is not supported: save the file as UTF-8"},
      {dir.File("doctype.xml"), "document type declarations (<!DOCTYPE ...>) are not supported"},
      {dir.File("folder.xml"), "it is a folder, not a file"},
      {dir.File("pipe.xml"), "it is not a regular file but a pipe"},
      {"/dev/zero", "it is not a regular file but a device"},
      {dir.File("huge.xml"), "the file is 3.0 GB, more than the 256 MB the tool reads"},
  };
  for (const auto& c : cases) {
    std::string printed;
    const ReadOutcome outcome = ReadCapturing(c.path, &printed);
    EXPECT_EQ(printed, "") << c.path;
    EXPECT_EQ(outcome.result, kRefused) << c.path;
    EXPECT_TRUE(outcome.noRootElement) << c.path;
    EXPECT_NE(outcome.reason.find(c.reason), std::string::npos) << c.path << ": " << outcome.reason;
    // A refusal leaves the rest of the outcome neutral: no dialect, an empty format name and a
    // default annotation, so a caller finds no half-read values there.
    EXPECT_EQ(outcome.dialect, AnnotationDialect::kNone) << c.path;
    EXPECT_EQ(outcome.format, "") << c.path;
    ExpectSame(outcome.annotation, ImageAnnotation{}, c.path);
  }
  // The same file without its internal declarations reads: a document type
  // declaration alone does not stop TinyXML.
  const ReadOutcome plain = ReadAnnotationXml(
      dir.WriteBytes("plain.xml", "<!DOCTYPE annotation SYSTEM \"annotation.dtd\">\n" + own));
  EXPECT_EQ(plain.result, kRead) << plain.reason;
  // The name shows that parsing went past the declaration and into the root's elements.
  EXPECT_EQ(plain.annotation.imageName, "a.jpg");
}

// Sends an annotation through WriteAnnotationXml and back through ReadAnnotationXml, so a change
// to the format on one side alone fails here.
TEST(ReadAnnotationXml, ReadsBackWhatTheWriterWrote) {
  // The values include what a round trip can lose: bytes outside ASCII, markup characters, the
  // literal text &#x41;, which must not come back as A, a negative coordinate, a region of one
  // point and both coordinate limits. The name is split into two literals because a hex escape
  // takes in every hex digit after it, so the e would become part of \x9F.
  const XmlAnnotation written{
      "Stra\xC3\x9F" "e & <b> \"x\" a&#x41;.jpg",
      "1240",
      "1754",
      {XmlRegion{"imageRegion", "0", "graphic", {{130, 702}, {1100, 702}, {1100, 1398}}},
       XmlRegion{"textRegion", "1", "paragraph", {{124, 210}, {1116, 210}, {1116, 640}, {124, 640}}},
       XmlRegion{"otherRegion", "2", "separator", {{-3, 15}}},
       XmlRegion{"unknown", "3", "Title", {{-kMaxCoordinate, kMaxCoordinate}, {0, 0}}}}};
  TempDir dir;
  const std::string path = dir.File("page.xml");
  // Fatal, since after a failed write the read below would only report a second, misleading error.
  ASSERT_TRUE(WriteAnnotationXml(written, path).ok());

  const ReadOutcome outcome = ReadAnnotationXml(path);
  ASSERT_EQ(outcome.result, kRead) << outcome.reason;
  // Both sizes are strings, so exchanging them here would still compile; the height has to come
  // first.
  ImageAnnotation expected{written.imageName, {}, written.imageHeight, written.imageWidth};
  // Type, ID and points are carried over, but not the element name such as textRegion: the
  // annotation read back is not checked for it.
  for (const XmlRegion& region : written.regions) {
    expected.regions.push_back(Region{region.regionType, region.regionID, region.regionPoints});
  }
  ExpectSame(outcome.annotation, expected, "round trip");
}

// One file of each dialect is read with three kinds of line end, and all three must give the same
// annotation. Line ends also stand inside elements, around the values, so they have to be dropped
// there: "\n1,2,3,4\n" gives the points (1, 2) and (3, 4), and a deleted element with 0 on a line
// of its own still marks a live object.
TEST(ReadAnnotationXml, ReadsCrLfAndCrLineEndsLikeLf) {
  const std::string files[] = {
      "<annotation>\n    <imageName>a.jpg</imageName>\n    <imageWidth>10</imageWidth>\n"
      "    <imageHeight>20</imageHeight>\n    <textRegion>\n        <regionID>0</regionID>\n"
      "        <regionType>title</regionType>\n"
      "        <regionCoordinate>\n1,2,3,4\n</regionCoordinate>\n    </textRegion>\n"
      "</annotation>\n",
      "<annotation>\n<filename>\na.jpg\n</filename>\n<object>\n<name>\ncar\n</name>\n"
      "<deleted>\n0\n</deleted>\n<polygon>\n<pt>\n<x>\n1\n</x>\n<y>\n2\n</y>\n</pt>\n"
      "</polygon>\n</object>\n<imagesize>\n<nrows>\n20\n</nrows>\n<ncols>\n10\n</ncols>\n"
      "</imagesize>\n</annotation>\n",
  };
  // In the order of `files`, which the loop relies on. The polygon file has no id, hence "n", and
  // its imagesize gives nrows before ncols, hence height 20 and width 10.
  const ImageAnnotation expected[] = {
      ImageAnnotation{"a.jpg", {Region{"title", "0", {{1, 2}, {3, 4}}}}, "20", "10"},
      ImageAnnotation{"a.jpg", {Region{"car", "n", {{1, 2}}}}, "20", "10"},
  };
  TempDir dir;
  for (int i = 0; i < 2; ++i) {
    // The loop variable is a std::string, so the == tests below compare text; as a const char* it
    // would compare addresses.
    for (const std::string lineEnd : {"\n", "\r\n", "\r"}) {
      // The texts above hold "\n" alone, so one replacement gives a file with a single kind of
      // line end. For LF it puts the same text back.
      const std::string path = dir.WriteBytes("in.xml", Replace(files[i], "\n", lineEnd));
      const ReadOutcome outcome = ReadAnnotationXml(path);
      const std::string what = "file " + std::to_string(i) + " with " +
                               (lineEnd == "\n" ? "LF" : lineEnd == "\r" ? "CR" : "CR LF");
      EXPECT_EQ(outcome.result, kRead) << what << ": " << outcome.reason;
      ExpectSame(outcome.annotation, expected[i], what);
    }
  }
}

// The labelme folder of the corpus, or an empty string, which the tests below take as the sign to
// skip. The corpus path is tested before the join, because an empty one would otherwise give
// "/labelme", a path that looks usable.
std::string LabelMeDir() {
  const std::string corpus = testing::CorpusDir();
  return corpus.empty() ? std::string() : corpus + "/labelme";
}

// Counted apart from the reader: the live objects of a polygon-dialect file
// are those whose second element reads "0".
int CountLiveObjects(const std::string& path) {
  TiXmlDocument document(path.c_str());
  document.LoadFile();
  int count = 0;
  for (const TiXmlElement* object = document.RootElement()->FirstChildElement("object");
       object != nullptr; object = object->NextSiblingElement("object")) {
    // These calls step over comments and text, so this is the second element whatever its tag and
    // whatever stands between, the same rule as the polygon cases above set for the reader.
    const TiXmlElement* second = object->FirstChildElement()->NextSiblingElement();
    // An object with one element has no second, and GetText gives null for an empty element;
    // neither counts as live. The comparison needs no trimming, because TinyXML by default drops
    // white space around a text: a 0 wrapped in line ends arrives as "0".
    if (second != nullptr && second->GetText() != nullptr &&
        std::string(second->GetText()) == "0") {
      ++count;
    }
  }
  return count;
}

// Goes through whatever the folder holds, so a file added to the corpus is tested without a change
// here. In return, the folder may hold only polygon files that read in full and name their image.
// The number of regions is held against CountLiveObjects, which shows a deleted object let in or a
// live one lost, unless the two cancel out.
TEST(ReadAnnotationXmlOnRealFiles, ReadsEveryLiveObjectOfEveryPolygonFile) {
  const std::string folder = LabelMeDir();
  // GTEST_SKIP returns from the test, so the directory iterator below does not get an empty path,
  // on which it would throw.
  if (folder.empty()) GTEST_SKIP() << "no shared corpus beside this checkout";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string path = entry.path().string();
    const ReadOutcome outcome = ReadAnnotationXml(path);
    EXPECT_EQ(outcome.result, kRead) << path << ": " << outcome.reason;
    EXPECT_FALSE(outcome.annotation.imageName.empty()) << path;
    EXPECT_EQ(static_cast<int>(outcome.annotation.regions.size()), CountLiveObjects(path))
        << path;
    ++files;
  }
  // Without this an empty folder would pass, as the loop would check nothing.
  EXPECT_GT(files, 0);
}

// Holds chosen files to exact values, where the test above compares only counts. The first region
// stands for the first live object, which need not be the first object in the file. Its point
// count with its first and last point shows points lost at either end or read in another order.
TEST(ReadAnnotationXmlOnRealFiles, MatchesValuesReadFromTheFilesByHand) {
  const std::string folder = LabelMeDir();
  if (folder.empty()) GTEST_SKIP() << "no shared corpus beside this checkout";
  const struct {
    std::string file;
    // Height stands before width: "1920", "2560" is an image 2560 wide. Sizes are compared as
    // text, and an empty one is expected where the file gives none.
    std::string name, height, width;
    std::size_t regions;
    std::string firstType, firstId;
    std::size_t firstPointCount;
    cv::Point firstPoint, lastPoint;
  } cases[] = {
      // Bare CR line ends, every value wrapped in them, "id" last, no size.
      {"LabelMe3dToolbox_example.xml", "p1010739.jpg", "", "", 97, "car", "0", 25, {470, 473},
       {460, 486}},
      // 53 of 136 objects deleted; the first live one is id 30; empty size.
      {"facade-segmentation_orthographic04.xml", "orthographic04.jpg", "", "", 83, "window",
       "30", 4, {154, 554}, {154, 614}},
      // The first object is deleted; the size stands between the objects.
      {"shuffler_images1_000009.xml", "000000925.jpg", "64", "64", 1, "car", "1", 13, {36, 25},
       {45, 27}},
      {"LabelMeAnnotationTool_img1_2012-06-26.xml", "img1.jpg", "1920", "2560", 1, "window",
       "0", 4, {1078, 858}, {1078, 940}},
  };
  for (const auto& c : cases) {
    const ReadOutcome outcome = ReadAnnotationXml(folder + "/" + c.file);
    ASSERT_EQ(outcome.result, kRead) << c.file << ": " << outcome.reason;
    const ImageAnnotation& a = outcome.annotation;
    EXPECT_EQ(a.imageName, c.name) << c.file;
    EXPECT_EQ(a.imageHeight, c.height) << c.file;
    EXPECT_EQ(a.imageWidth, c.width) << c.file;
    // Fatal, because front() below needs a region. Each case expects at least one, so equal counts
    // also prove that the list is not empty.
    ASSERT_EQ(a.regions.size(), c.regions) << c.file;
    const Region& first = a.regions.front();
    EXPECT_EQ(first.regionType, c.firstType) << c.file;
    EXPECT_EQ(first.regionID, c.firstId) << c.file;
    // Fatal for the same reason: front() and back() need a point, and the smallest count expected
    // is 4.
    ASSERT_EQ(first.regionPoints.size(), c.firstPointCount) << c.file;
    EXPECT_EQ(first.regionPoints.front(), c.firstPoint) << c.file;
    EXPECT_EQ(first.regionPoints.back(), c.lastPoint) << c.file;
  }
}

}  // namespace
}  // namespace veld
