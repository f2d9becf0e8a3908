// Annotation files that no writer of either dialect produces, as users'
// other tools and damaged disks hand them over: the reader and the load must
// neither crash nor hang, and must say why where they cannot read.
#include <string>

#include <gtest/gtest.h>

#include "annotation_xml/annotation_reader.h"
#include "annotation_xml/load_annotations.h"
#include "support/temp_dir.h"
#include "workspace/open_image.h"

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

TEST(HostileAnnotationFiles, AreReadOrRefusedWithAReason) {
  const struct {
    std::string what;
    std::string bytes;
    bool ok;                 // read whole without complaint
    bool hasAnnotation;
    std::string reasonPart;  // a part of the reason when not ok
    std::string imageName;   // as read, when ok
    size_t regions;
  } cases[] = {
      {"plain text", "this is not XML, just words", false, true, "no XML element", "", 0},
      {"binary bytes", std::string("\x89PNG\r\n\x1a\n\0\0\0", 11), false, true,
       "no XML element", "", 0},
      {"a declaration and a comment, no root",
       "<?xml version=\"1.0\"?>\n<!-- nothing here -->\n", false, true, "no root element", "", 0},
      {"100,000 nested elements, closed",
       kHead + Repeat("<a>", 100000) + Repeat("</a>", 100000) + "</annotation>", false, false,
       "nested deeper than 1000 levels", "", 0},
      {"100,000 nested elements, never closed", kHead + Repeat("\n<a>", 100000), false, false,
       "(on line 1001)", "", 0},
      {"nesting hidden behind declarations inside elements",
       kHead + Repeat("<a><?xml version=\"></a>\"?>", 5000), false, false,
       "declaration inside an element", "", 0},
      {"nesting of 1000 levels in all is still read",
       kHead + "<b>" + Repeat("<a>", 997) + Repeat("</a>", 997) + "</b>" + kRegion +
           "</annotation>",
       true, true, "", "a.jpg", 1},
      {"deep nesting inside comments, CDATA and attribute values is no nesting",
       kHead + "<!--" + Repeat("<a>", 5000) + "-->" + "<b x='" + Repeat("<a>", 5000) + "'>" +
           "<![CDATA[" + Repeat("<a>", 5000) + "]]></b>" + kRegion + "</annotation>",
       true, true, "", "a.jpg", 1},
      {"entities", kHead.substr(0, 12) + "<imageName>a&amp;b&#x41;&lt;&quot;.jpg</imageName>"
                                         "</annotation>",
       true, true, "", "a&bA<\".jpg", 0},
      // TinyXML drops the "&" of an entity it does not know: such a name
      // matches no image (the tool's own writer always writes "&amp;").
      {"an entity TinyXML does not know",
       "<annotation><imageName>a&nbsp;.jpg</imageName></annotation>", true, true, "",
       "anbsp;.jpg", 0},
      {"a byte-order mark", "\xEF\xBB\xBF" + kHead + kRegion + "</annotation>", true, true, "",
       "a.jpg", 1},
      {"CRLF line ends", "<annotation>\r\n<imageName>a.jpg</imageName>\r\n" + kRegion +
                             "\r\n</annotation>\r\n",
       true, true, "", "a.jpg", 1},
      {"an encoding declaration",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n" + kHead + kRegion +
           "</annotation>",
       true, true, "", "a.jpg", 1},
      {"a coordinate of 2147483648",
       kHead + "<textRegion><regionCoordinate>1,2147483648</regionCoordinate></textRegion>"
               "</annotation>",
       false, false, "\"2147483648\" is out of the range of a 32-bit integer", "", 0},
      {"cut off before its last end tags",
       (kHead + kRegion + kRegion).substr(0, kHead.size() + 2 * kRegion.size() - 20), false,
       true, "not well-formed", "a.jpg", 2},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const std::string path = dir.WriteBytes("hostile.xml", c.bytes);
    ::testing::internal::CaptureStdout();
    const ReadOutcome outcome = ReadAnnotationXml(path);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(outcome.status.ok(), c.ok) << c.what << ": " << outcome.status.reason();
    EXPECT_EQ(outcome.hasAnnotation, c.hasAnnotation) << c.what;
    if (!c.ok) {
      EXPECT_NE(outcome.status.reason().find(c.reasonPart), std::string::npos)
          << c.what << ": " << outcome.status.reason();
    }
    if (outcome.hasAnnotation) {
      EXPECT_EQ(outcome.annotation.imageName, c.imageName) << c.what;
      EXPECT_EQ(outcome.annotation.regions.size(), c.regions) << c.what;
    }
  }
}

class HostileLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string image = dir_.WriteImage("a.jpg", cv::Mat(1754, 1240, CV_8UC3,
                                                               cv::Scalar(200, 200, 200)));
    ASSERT_TRUE(OpenImageIntoGrid(workspace_, image).ok());
  }
  // A file loaded once is not loaded again: each load needs a name of its own.
  LoadResult Load(const std::string& bytes, const std::string& name = "a.xml") {
    ::testing::internal::CaptureStdout();
    LoadResult result = LoadAnnotationFile(workspace_, dir_.WriteBytes(name, bytes));
    ::testing::internal::GetCapturedStdout();
    return result;
  }
  TempDir dir_;
  Workspace workspace_;
};

TEST_F(HostileLoadTest, SizesOfZeroAndOfAFractionOfAPixel) {
  const std::string zero =
      "<annotation><imageName>a.jpg</imageName><imageWidth>0</imageWidth>"
      "<imageHeight>1754</imageHeight>" + kRegion + "</annotation>";
  LoadResult result = Load(zero);
  EXPECT_FALSE(result.status.ok());
  EXPECT_NE(result.status.reason().find("\"0\" is not a size greater than 0"), std::string::npos)
      << result.status.reason();
  EXPECT_FALSE(result.redrawn);
  EXPECT_TRUE(workspace_.canvasAnnotation.regions.empty()) << "nothing was drawn";

  const std::string fraction =
      "<annotation><imageName>a.jpg</imageName><imageWidth>1240.5</imageWidth>"
      "<imageHeight>1754</imageHeight>" + kRegion + "</annotation>";
  ResetAnnotationState(workspace_);
  result = Load(fraction);
  ASSERT_TRUE(result.status.ok()) << result.status.reason();
  ASSERT_EQ(workspace_.canvasAnnotation.regions.size(), 1u);
  // 620 / (1240.5 / 600) is 299.87..., 175 / (1754 / 800) 79.8...: truncated.
  EXPECT_EQ(workspace_.canvasAnnotation.regions[0].regionPoints[1], cv::Point(299, 79));
}

TEST_F(HostileLoadTest, AFileOfAHundredThousandRegionsIsDrawnWhole) {
  const std::string huge = kHead + Repeat(kRegion, 100000) + "</annotation>";
  const LoadResult result = Load(huge);
  ASSERT_TRUE(result.status.ok()) << result.status.reason();
  EXPECT_TRUE(result.redrawn);
  ASSERT_EQ(workspace_.canvasAnnotation.regions.size(), 100000u);
  EXPECT_EQ(workspace_.canvasAnnotation.regions.back().regionID, "99999");
}

TEST_F(HostileLoadTest, ARefusedFileChangesNothing) {
  ASSERT_TRUE(Load(kHead + kRegion + "</annotation>").status.ok());
  const std::vector<ImageAnnotation> before = workspace_.annotations;
  const cv::Mat shownBefore = workspace_.currentImage;
  const LoadResult result = Load(kHead + Repeat("<a>", 100000), "refused.xml");
  EXPECT_FALSE(result.status.ok());
  EXPECT_FALSE(result.redrawn);
  ASSERT_EQ(workspace_.annotations.size(), before.size());
  EXPECT_EQ(workspace_.annotations[0].regions.size(), before[0].regions.size());
  EXPECT_EQ(workspace_.canvasAnnotation.regions.size(), 1u);
  EXPECT_EQ(workspace_.currentImage.data, shownBefore.data);
}

}  // namespace
}  // namespace veld
