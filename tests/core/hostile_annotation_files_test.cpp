// Annotation files that no writer of either dialect produces, as users'
// other tools and damaged disks hand them over: the reader and the load must
// neither crash nor hang, and must say why where they cannot read.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/load_annotations.h"
#include "commands/open_image.h"
#include "formats/annotation_reader.h"
#include "formats/format_table.h"
#include "model/document.h"
#include "support/document_views.h"
#include "support/temp_dir.h"

namespace veld {
namespace {

using testing::TempDir;

std::string Repeat(const std::string& text, int times) {
  std::string all;
  all.reserve(text.size() * times);
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

const std::string kHead =
    "<annotation><imageName>a.jpg</imageName><imageWidth>1240</imageWidth>"
    "<imageHeight>1754</imageHeight>";
const std::string kRegion =
    "<textRegion><regionID>0</regionID><regionType>title</regionType>"
    "<regionCoordinate>124,175,620,175,620,877,124,877</regionCoordinate></textRegion>";

// A file of the own dialect with one region, for the image `name`.
std::string OwnFileFor(const std::string& name) {
  return "<annotation><imageName>" + name + "</imageName>" + kRegion + "</annotation>";
}

constexpr ReadResult kRead = ReadResult::kRead;
constexpr ReadResult kReadInPart = ReadResult::kReadInPart;
constexpr ReadResult kRefused = ReadResult::kRefused;

TEST(HostileAnnotationFiles, AreReadOrRefusedWithAReason) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string utf8Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const struct {
    std::string what;
    std::string bytes;
    ReadResult result;
    std::string reasonPart;  // a part of the reason when not read whole
    std::string imageName;   // as read, when read
    size_t regions;
  } cases[] = {
      {"plain text", "this is not XML, just words", kRefused, "no XML element", "", 0},
      {"binary bytes", std::string("\x89PNG\r\n\x1a\n\0\0\0", 11), kRefused,
       "no XML element", "", 0},
      {"a declaration and a comment, no root",
       "<?xml version=\"1.0\"?>\n<!-- nothing here -->\n", kRefused, "no root element", "", 0},
      {"100,000 nested elements, closed",
       kHead + Repeat("<a>", 100000) + Repeat("</a>", 100000) + "</annotation>", kRefused,
       "nested deeper than 1000 levels", "", 0},
      {"100,000 nested elements, never closed", kHead + Repeat("\n<a>", 100000), kRefused,
       "(on line 1001)", "", 0},
      {"nesting behind declarations inside elements, whose quoted values hold end tags",
       kHead + Repeat("<a><?xml version=\"></a>\"?>", 5000), kRefused,
       "nested deeper than 1000 levels", "", 0},
      {"nesting behind a declaration whose quoted value holds a comment's start",
       "<?xml version=\"> <!-- \"?>" + kHead + Repeat("<a>", 5000) + "-->", kRefused,
       "nested deeper than 1000 levels", "", 0},
      {"nesting behind character references that hold end tags",
       kHead + Repeat("<a>&#x</a>x41;", 5000), kRefused, "nested deeper than 1000 levels", "", 0},
      {"nesting of 1000 levels in all is still read",
       kHead + "<b>" + Repeat("<a>", 997) + Repeat("</a>", 997) + "</b>" + kRegion +
           "</annotation>",
       kRead, "", "a.jpg", 1},
      {"deep nesting inside comments, CDATA and attribute values is no nesting",
       kHead + "<!--" + Repeat("<a>", 5000) + "-->" + "<b x='" + Repeat("<a>", 5000) + "'>" +
           "<![CDATA[" + Repeat("<a>", 5000) + "]]></b>" + kRegion + "</annotation>",
       kRead, "", "a.jpg", 1},
      {"processing instructions inside the root, one taken for a declaration",
       kHead.substr(0, 12) + "<?foo bar?><imageName>a.jpg</imageName>"
                             "<?xml-stylesheet href=\"s.css\"?>" + kRegion + "</annotation>",
       kRead, "", "a.jpg", 1},
      {"entities", kHead.substr(0, 12) + "<imageName>a&amp;b&#x41;&lt;&quot;.jpg</imageName>"
                                         "</annotation>",
       kRead, "", "a&bA<\".jpg", 0},
      // TinyXML drops the "&" of an entity it does not know: such a name
      // matches no image (the tool's own writer always writes "&amp;").
      {"an entity TinyXML does not know",
       "<annotation><imageName>a&nbsp;.jpg</imageName></annotation>", kRead, "", "anbsp;.jpg",
       0},
      {"a byte-order mark", bom + kHead + kRegion + "</annotation>", kRead, "", "a.jpg", 1},
      {"CRLF line ends", "<annotation>\r\n<imageName>a.jpg</imageName>\r\n" + kRegion +
                             "\r\n</annotation>\r\n",
       kRead, "", "a.jpg", 1},
      {"an encoding declaration",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n" + kHead + kRegion +
           "</annotation>",
       kRead, "", "a.jpg", 1},
      {"a coordinate of 2147483648",
       kHead + "<textRegion><regionCoordinate>1,2147483648</regionCoordinate></textRegion>"
               "</annotation>",
       kRefused, "\"2147483648\" is out of the range of coordinates (-100000000 to 100000000)",
       "", 0},
      {"cut off before its last end tags",
       (kHead + kRegion + kRegion).substr(0, kHead.size() + 2 * kRegion.size() - 20),
       kReadInPart, "not well-formed", "a.jpg", 2},
      // Where TinyXML reads UTF-8 - after a byte-order mark, or after a
      // declaration of no encoding or UTF-8 - a lead byte takes the bytes
      // after it into its character, whatever they are.
      {"valid UTF-8 after a byte-order mark", bom + OwnFileFor("Stra\xC3\x9F" "e \xE2\x82\xAC.jpg"),
       kRead, "", "Stra\xC3\x9F" "e \xE2\x82\xAC.jpg", 1},
      {"valid UTF-8 after a declaration of UTF-8",
       utf8Declaration + OwnFileFor("\xF0\x9F\x93\x84.jpg"), kRead, "", "\xF0\x9F\x93\x84.jpg", 1},
      {"a lone lead byte after a byte-order mark", bom + OwnFileFor("Stra\xC3" "e.jpg"), kRefused,
       "not valid UTF-8 (on line 1), which its byte-order mark says it is", "", 0},
      {"a lone lead byte after a declaration of UTF-8",
       utf8Declaration + OwnFileFor("Stra\xDF" "e.jpg"), kRefused,
       "not valid UTF-8 (on line 2), which its XML declaration says it is", "", 0},
      {"a lone lead byte after a declaration that names no encoding",
       "<?xml version=\"1.0\"?>" + OwnFileFor("a\xE9.jpg"), kRefused, "not valid UTF-8", "", 0},
      {"lead bytes before end tags, nesting 17,000 deep for TinyXML",
       bom + kHead + Repeat("<a>\xF0</a>", 17000), kRefused, "not valid UTF-8 (on line 1)", "",
       0},
      {"a lead byte inside a quoted attribute value",
       utf8Declaration + kHead + "<a x=\"\xE2\"></a>" + kRegion + "</annotation>", kRefused,
       "not valid UTF-8", "", 0},
      {"a lead byte before a comment", bom + kHead + "<a>\xF0<!--<a>--></a>" + kRegion +
                                            "</annotation>",
       kRefused, "not valid UTF-8", "", 0},
      {"a lead byte as the very last byte", bom + "<annotation><imageName>x\xF0", kRefused,
       "not valid UTF-8", "", 0},
      {"an overlong form and a surrogate are no UTF-8 either",
       bom + OwnFileFor("\xC0\xAF\xED\xA0\x80.jpg"), kRefused, "not valid UTF-8", "", 0},
      // Without a mark or such a declaration TinyXML reads byte by byte, and
      // Latin-1 files read as they always have.
      {"a Latin-1 name without a declaration", OwnFileFor("Stra\xDF" "e.jpg"), kRead, "",
       "Stra\xDF" "e.jpg", 1},
      {"a Latin-1 name under a Latin-1 declaration",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + OwnFileFor("Stra\xDF" "e.jpg"), kRead,
       "", "Stra\xDF" "e.jpg", 1},
      {"lead bytes before end tags without a declaration are single bytes",
       kHead + Repeat("<a>\xF0</a>", 17000) + kRegion + "</annotation>", kRead, "", "a.jpg", 1},
      {"a byte-order mark wins over a Latin-1 declaration",
       bom + "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + OwnFileFor("Stra\xDF" "e.jpg"),
       kRefused, "which its byte-order mark says it is", "", 0},
      {"only the first declaration outside the root counts",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + utf8Declaration +
           OwnFileFor("Stra\xDF" "e.jpg"),
       kRead, "", "Stra\xDF" "e.jpg", 1},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const ReadOutcome outcome = ReadAnnotationXml(dir.WriteBytes("hostile.xml", c.bytes));
    EXPECT_EQ(outcome.result, c.result) << c.what << ": " << outcome.reason;
    EXPECT_NE(outcome.reason.find(c.reasonPart), std::string::npos)
        << c.what << ": " << outcome.reason;
    EXPECT_EQ(outcome.annotation.imageName, c.imageName) << c.what;
    EXPECT_EQ(outcome.annotation.regions.size(), c.regions) << c.what;
  }
}

// A coordinate is taken while every later step can still add to it and scale
// it: the limit itself reads, one more is refused like any bad number.
TEST(HostileAnnotationFiles, CoordinatesBeyondTheLimitAreRefused) {
  const struct {
    std::string coordinates;
    bool read;
  } cases[] = {
      {"-100000000,0,100000000,0", true},
      {"0,-100000000,0,100000000", true},
      {"-100000001,0,0,0", false},
      {"0,0,0,100000001", false},
      {"-2147483647,0,2147483647,0", false},
      {"-2147483648,0,0,0", false},
      {"99999999999999999999999,0", false},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const ReadOutcome outcome = ReadAnnotationXml(dir.WriteBytes(
        "in.xml", kHead + "<textRegion><regionCoordinate>" + c.coordinates +
                      "</regionCoordinate></textRegion></annotation>"));
    EXPECT_EQ(outcome.result, c.read ? kRead : kRefused) << c.coordinates << ": " << outcome.reason;
    if (!c.read) {
      EXPECT_NE(outcome.reason.find("is out of the range of coordinates"), std::string::npos)
          << outcome.reason;
    }
  }
}

// Texts of any length from the file are quoted short in every reason.
TEST(HostileAnnotationFiles, LongTextsAreQuotedShort) {
  const std::string huge(10'000'000, 'x');
  const struct {
    std::string what, bytes;
  } cases[] = {
      {"a tag name", "<annotation><" + huge + ">a</" + huge + "></annotation>"},
      {"a root's name", "<" + huge + ">text</" + huge + ">"},
      {"a coordinate", kHead + "<textRegion><regionCoordinate>1,2," + huge +
                           "</regionCoordinate></textRegion></annotation>"},
      {"a number of digits", kHead + "<textRegion><regionCoordinate>1," +
                                 std::string(10'000'000, '7') +
                                 "</regionCoordinate></textRegion></annotation>"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const ReadOutcome outcome = ReadAnnotationXml(dir.WriteBytes("in.xml", c.bytes));
    EXPECT_EQ(outcome.result, kRefused) << c.what;
    EXPECT_LT(outcome.reason.size(), 300u) << c.what << ": " << outcome.reason.substr(0, 300);
    EXPECT_NE(outcome.reason.find("\u2026\""), std::string::npos) << c.what << ": "
                                                                   << outcome.reason;
  }
}

// Files cut off inside a construct, where TinyXML steps past the end of its
// text: each is read or refused within the buffer it was given. The test
// command runs this test under valgrind as well, which sees reads past a
// buffer in the system's TinyXML, where AddressSanitizer cannot.
TEST(HostileAnnotationFiles, FilesCutOffInsideAConstructAreReadWithinTheirBuffer) {
  const std::string cuts[] = {
      "<annotation><imageName>x",
      "<annotation><imageName>x <",
      "<annotation><imageName>x<!-- a note",
      "<annotation><imageName>x<![CDATA[y",
      "<annotation><imageName>x<![CDATA[y]]",
      "<annotation><imageName a=\"x",
      "<annotation><imageName a='x",
      "<annotation><imageName a=x",
      "<annotation><imageName>&#x4",
      "<annotation><imageName>&#",
      "<annotation><imageName>&",
      "<annotation><imageName>x</imageNa",
      "<annotation><imageName>x\xF0",
      "<annotation><imageName>x\xEF\xBB",
      "<annotation><!DOCTYPE a",
      "<annotation><?xml version=\"1.0",
      "<annotation><?foo",
      "<?xml version=\"1.0",
      "<!--",
      "\xEF\xBB\xBF<annotation><imageName>x\xF0",
      "\xEF\xBB\xBF<annotation><imageName>x\xE2\x82",
      "\xEF\xBB\xBF<annotation><imageName>x\xEF\xBB",
      "\xEF\xBB\xBF<annotation><imageName>x &#x4",
      "\xEF\xBB\xBF<annotation><imageName>x<!-- \xC3\xA9",
      "<?xml version=\"1.0\"?><annotation><imageName>x\xC3",
      "<?xml version=\"1.0\"?><annotation><imageName>x\xC3\xA9",
  };
  TempDir dir;
  for (const std::string& bytes : cuts) {
    const std::string path = dir.WriteBytes("cut.xml", bytes);
    const ReadOutcome outcome = ReadAnnotationXml(path);
    EXPECT_NE(outcome.result, kRead) << bytes;
    EXPECT_FALSE(outcome.reason.empty()) << bytes;
    EXPECT_EQ(IsOwnDialectFile(path), outcome.dialect == AnnotationDialect::kOwn) << bytes;
  }
}

class HostileLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string image = dir_.WriteImage("a.jpg", cv::Mat(1754, 1240, CV_8UC3,
                                                               cv::Scalar(200, 200, 200)));
    ASSERT_TRUE(OpenPageImage(document_, image).status.ok());
  }
  // A file loaded once is not loaded again: each load needs a name of its own.
  LoadResult Load(const std::string& bytes, const std::string& name = "a.xml") {
    return LoadAnnotationFile(document_, dir_.WriteBytes(name, bytes));
  }
  const std::vector<Region>& Regions() const { return document_.page(0).regions; }
  TempDir dir_;
  Document document_;
};

TEST_F(HostileLoadTest, SizesOfZeroAndOfAFractionOfAPixel) {
  const std::string zero =
      "<annotation><imageName>a.jpg</imageName><imageWidth>0</imageWidth>"
      "<imageHeight>1754</imageHeight>" + kRegion + "</annotation>";
  LoadResult result = Load(zero);
  EXPECT_FALSE(result.status.ok());
  EXPECT_NE(result.status.reason().find("\"0\" is not a size greater than 0"), std::string::npos)
      << result.status.reason();
  EXPECT_FALSE(result.wasRead);
  EXPECT_TRUE(Regions().empty()) << "nothing was loaded";
  EXPECT_TRUE(testing::CanvasAnnotationOf(document_).regions.empty()) << "nothing was drawn";

  // The refused file was not loaded: the same file, mended, loads.
  const std::string fraction =
      "<annotation><imageName>a.jpg</imageName><imageWidth>1240.5</imageWidth>"
      "<imageHeight>1754</imageHeight>" + kRegion + "</annotation>";
  result = Load(fraction);
  ASSERT_TRUE(result.status.ok()) << result.status.reason();
  ASSERT_EQ(Regions().size(), 1u);
  // In the image's real pixels: 620 * (1240 / 1240.5) is 619.75..., truncated.
  EXPECT_EQ(Regions()[0].regionPoints[1], cv::Point(619, 175));
  // On the canvas: 619 / (1240 / 600) is 299.5..., 175 / (1754 / 800) 79.8...
  const ImageAnnotation canvas = testing::CanvasAnnotationOf(document_);
  ASSERT_EQ(canvas.regions.size(), 1u);
  EXPECT_EQ(canvas.regions[0].regionPoints[1], cv::Point(299, 79));
}

TEST_F(HostileLoadTest, AFileOfAHundredThousandRegionsIsDrawnWhole) {
  const std::string huge = kHead + Repeat(kRegion, 100000) + "</annotation>";
  const LoadResult result = Load(huge);
  ASSERT_TRUE(result.status.ok()) << result.status.reason();
  EXPECT_TRUE(result.wasRead);
  EXPECT_EQ(result.page, 0);
  ASSERT_EQ(Regions().size(), 100000u);
  EXPECT_EQ(Regions().back().regionID, "99999");
  const ImageAnnotation canvas = testing::CanvasAnnotationOf(document_);
  ASSERT_EQ(canvas.regions.size(), 100000u);
  EXPECT_EQ(canvas.regions.back().regionID, "99999");
}

// What a refused load leaves behind: the regions as they were, the undo
// history one step long, and the document at the revision the canvas last
// drew.
struct Snapshot {
  std::size_t regions;
  std::size_t steps;
  std::uint64_t revision;
};

Snapshot SnapshotOf(const Document& document) {
  return {document.regionCount(), document.UndoableSteps(), document.revision()};
}

void ExpectUnchanged(const Document& document, const Snapshot& before, const std::string& what) {
  const Snapshot now = SnapshotOf(document);
  EXPECT_EQ(now.regions, before.regions) << what;
  EXPECT_EQ(now.steps, before.steps) << what;
  EXPECT_EQ(now.revision, before.revision) << what << ": the canvas would be drawn anew";
  EXPECT_EQ(testing::CanvasAnnotationOf(document).regions.size(), before.regions) << what;
}

TEST_F(HostileLoadTest, ARefusedFileChangesNothing) {
  ASSERT_TRUE(Load(kHead + kRegion + "</annotation>").status.ok());
  const Snapshot before = SnapshotOf(document_);
  ASSERT_EQ(before.regions, 1u);
  const LoadResult result = Load(kHead + Repeat("<a>", 100000), "refused.xml");
  EXPECT_FALSE(result.status.ok());
  EXPECT_FALSE(result.wasRead);
  EXPECT_EQ(result.page, -1);
  ExpectUnchanged(document_, before, "refused.xml");
  EXPECT_EQ(document_.page(0).loadedFiles.size(), 1u) << "the refused file is not remembered";
}

// Files that are no regular files are refused unread, without waiting for a
// writer that never comes or reading without end; what was loaded stays.
TEST_F(HostileLoadTest, FilesThatAreNoRegularFilesAreRefusedUnread) {
  ASSERT_TRUE(Load(kHead + kRegion + "</annotation>").status.ok());
  const Snapshot before = SnapshotOf(document_);
  ASSERT_EQ(mkfifo(dir_.File("pipe.xml").c_str(), 0600), 0);
  std::filesystem::create_directory(dir_.File("folder.xml"));
  const struct {
    std::string path, reason;
  } cases[] = {
      {dir_.File("pipe.xml"), "it is not a regular file but a pipe"},
      {"/dev/zero", "it is not a regular file but a device"},
      {"/dev/null", "it is not a regular file but a device"},
      {dir_.File("folder.xml"), "it is a folder, not a file"},
  };
  for (const auto& c : cases) {
    const LoadResult result = LoadAnnotationFile(document_, c.path);
    EXPECT_FALSE(result.wasRead) << c.path;
    EXPECT_TRUE(result.noRootElement) << c.path;
    EXPECT_NE(result.status.reason().find(c.reason), std::string::npos)
        << c.path << ": " << result.status.reason();
    ExpectUnchanged(document_, before, c.path);
  }
  // A refusal for what the file holds is no missing root.
  EXPECT_FALSE(Load(kHead + Repeat("<a>", 2000), "deep.xml").noRootElement);
  EXPECT_TRUE(Load("words", "words.xml").noRootElement);
}

}  // namespace
}  // namespace veld
