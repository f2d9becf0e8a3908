// Layout engines' files, ALTO and hOCR: read as regions, told apart by
// their content, their unusable boxes left out and counted.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "commands/convert_command.h"
#include "formats/annotation_sniff.h"
#include "formats/format_table.h"
#include "model/box_iou.h"
#include "support/temp_dir.h"

namespace veld {
namespace {

using testing::TempDir;

const std::string kEngineData = std::string(VELD_TEST_DATA_DIR) + "/engine/";

// Keeps the order of the regions, so comparing two lists also compares their order unless they are
// sorted first.
std::vector<cv::Rect> BoxesOf(const ImageAnnotation& annotation) {
  std::vector<cv::Rect> boxes;
  for (const Region& region : annotation.regions) boxes.push_back(BoundingBoxOf(region.regionPoints));
  return boxes;
}

// The two files describe the same page, so either reader serves as a check on the other: size,
// image name, number of regions and, once sorted, every box must agree.
TEST(EngineFiles, ReadsTesseractsAltoAndHocrOfOnePageAsTheSameRegions) {
  const ReadOutcome alto = ReadAnnotationXml(kEngineData + "congress-letter-alto.xml");
  const ReadOutcome hocr = ReadAnnotationXml(kEngineData + "congress-letter.hocr");
  ASSERT_EQ(alto.result, ReadResult::kRead) << alto.reason;
  ASSERT_EQ(hocr.result, ReadResult::kRead) << hocr.reason;
  EXPECT_EQ(alto.format, "alto");
  EXPECT_EQ(hocr.format, "hocr");
  for (const ReadOutcome* read : {&alto, &hocr}) {
    const ImageAnnotation& page = read->annotation;
    EXPECT_EQ(page.imageName, "congress-letter.jpg");
    EXPECT_EQ(page.imageWidth, "840");
    EXPECT_EQ(page.imageHeight, "860");
    // 11 paragraphs, 2 specks taken for pictures, the rule under the title.
    ASSERT_EQ(page.regions.size(), 14u) << read->format;
    EXPECT_EQ(page.regions[0].regionType, "paragraph");
    EXPECT_EQ(page.regions[2].regionType, "separator");
    EXPECT_EQ(BoundingBoxOf(page.regions[0].regionPoints), cv::Rect(45, 25, 736, 49));
    EXPECT_EQ(read->leftOut.total(), 0);
  }
  // The two formats need not list their regions in the same order, so both lists are sorted before
  // they are compared. cv::Rect has no less-than operator; ordering by all four numbers leaves
  // only equal boxes tied.
  std::vector<cv::Rect> altoBoxes = BoxesOf(alto.annotation), hocrBoxes = BoxesOf(hocr.annotation);
  const auto order = [](const cv::Rect& a, const cv::Rect& b) {
    return std::tie(a.y, a.x, a.width, a.height) < std::tie(b.y, b.x, b.width, b.height);
  };
  std::sort(altoBoxes.begin(), altoBoxes.end(), order);
  std::sort(hocrBoxes.begin(), hocrBoxes.end(), order);
  EXPECT_EQ(altoBoxes, hocrBoxes);
}

TEST(EngineFiles, LeavesOutAndCountsBoxesOutsideThePageOfNegativeSizeOrWithoutNumbers) {
  TempDir dir;
  // In the ALTO row the unit is a tenth of a millimetre, so 254 is one inch, or 300 pixels, and
  // 25.4 becomes 30. The first block reads as 30, 30, 60, 30 and the table's 127 as 150. Four
  // boxes drop out: one without VPOS, one of width -5, one ending at 250 + 25.4, past 254, and one
  // whose HPOS is 1e2x.
  struct Case {
    const char* name;
    std::string bytes;
    const char* format;
    std::vector<cv::Rect> boxes;  // those read
    int badBoxes;
    const char* size;  // "W x H"
  } const cases[] = {
      {"v4-mm10.alto",
       "<?xml version='1.0'?>\n<alto xmlns='http://www.loc.gov/standards/alto/ns-v4#'>"
       "<Description><MeasurementUnit>mm10</MeasurementUnit></Description><Layout>"
       "<Page WIDTH='254' HEIGHT='254'><PrintSpace>"  // an inch: 300 pixels
       "<TextBlock HPOS='25.4' VPOS='25.4' WIDTH='50.8' HEIGHT='25.4'/>"
       "<TextBlock HPOS='25.4' WIDTH='50.8' HEIGHT='25.4'/>"
       "<TextBlock HPOS='25.4' VPOS='25.4' WIDTH='-5' HEIGHT='25.4'/>"
       "<Illustration HPOS='250' VPOS='0' WIDTH='25.4' HEIGHT='25.4'/>"
       "<ComposedBlock TYPE='table' HPOS='0' VPOS='127' WIDTH='254' HEIGHT='25.4'/>"
       "<TextBlock HPOS='1e2x' VPOS='1' WIDTH='1' HEIGHT='1'/>"
       "</PrintSpace></Page></Layout></alto>",
       "alto",
       {{30, 30, 60, 30}, {0, 150, 300, 30}},
       4,
       "300 x 300"},
      {"other-engine.html",
       "<!DOCTYPE html><HTML><BODY>\n<DIV CLASS='ocr_page' TITLE='bbox 0 0 100 200; ppageno 0'>"
       "<DIV class=\"ocr_carea\" title=\"bbox 5 5 95 195\"><P class='ocr_par' title='bbox 10 10 50 20'>one"
       "<P class='ocr_par' title='bbox 10 30 50 300'>two<p class='ocr_par' title='x_wconf 3'>three"
       "</DIV><div class='ocr_carea' title='bbox 60 40 90 60'><span class='ocr_line'>x</span></div>"
       "<div class='ocr_photo' title='bbox 20 100 80 90'></div>"
       "<div class='ocr_separator' title='bbox 0 199 100 200'></div>",
       "hocr",
       {{10, 10, 40, 10}, {60, 40, 30, 20}, {0, 199, 100, 1}},
       3,
       "100 x 200"},
  };
  // In the hOCR row a block that holds paragraphs gives way to them, while one without any stands
  // as a region itself. Corners become sizes: 10 10 50 20 is 40 wide and 10 high. Three boxes drop
  // out: a paragraph ending at 300 on a page 200 high, one with no bbox, and a photo whose bottom,
  // 90, is above its top, 100. Unclosed tags and mixed case must not stop the reader.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadOutcome read = ReadAnnotationXml(dir.WriteBytes(c.name, c.bytes));
    ASSERT_EQ(read.result, ReadResult::kRead) << read.reason;
    EXPECT_EQ(read.format, c.format);
    EXPECT_EQ(BoxesOf(read.annotation), c.boxes);
    EXPECT_EQ(read.leftOut.badBox, c.badBoxes);
    EXPECT_EQ(read.annotation.imageWidth + " x " + read.annotation.imageHeight, c.size);
  }
  // No page, or a page of no size: refused whole.
  EXPECT_EQ(ReadAnnotationXml(dir.WriteBytes("n.alto", "<alto><Layout/></alto>")).result,
            ReadResult::kRefused);
  // The first page has no width. The second is above zero but only 0.05 high, less than one pixel.
  // Without a usable page size nothing can be placed, so the file is refused and not read as an
  // empty page.
  for (const char* box : {"0 0 0 10", "0 0 102 0.05"}) {
    EXPECT_EQ(ReadAnnotationXml(dir.WriteBytes("z.hocr", std::string("<html><div class='ocr_page' "
                                                                     "title='bbox ") +
                                                             box + "'></div></html>"))
                  .result,
              ReadResult::kRefused)
        << box;
  }
}

// The same bytes are written under misleading extensions, and the format must still come out
// right. A real JPEG is the counterpart: it must not be taken for a layout file.
TEST(EngineFiles, AreToldByContentNeverByName) {
  TempDir dir;
  const std::string hocr = testing::ReadBytes(kEngineData + "congress-letter.hocr");
  const std::string alto = testing::ReadBytes(kEngineData + "congress-letter-alto.xml");
  const std::string hocrAsXml = dir.WriteBytes("page.xml", hocr);
  const std::string hocrAsJpeg = dir.WriteBytes("page.jpg", hocr);
  const std::string altoAsTxt = dir.WriteBytes("page.txt", alto);
  EXPECT_EQ(FormatOfFile(hocrAsXml), "hocr");
  EXPECT_EQ(FormatOfFile(hocrAsJpeg), "hocr");
  EXPECT_EQ(FormatOfFile(altoAsTxt), "alto");
  EXPECT_TRUE(StartsAsLayoutFile(hocrAsJpeg));
  EXPECT_TRUE(StartsAsLayoutFile(altoAsTxt));
  EXPECT_FALSE(StartsAsLayoutFile(std::string(VELD_TEST_DATA_DIR) + "/draft/congress-letter.jpg"));
  // A path without a file answers false, so a caller can ask without checking first that the file
  // exists.
  EXPECT_FALSE(StartsAsLayoutFile(dir.File("none")));

  // `veld convert` names the output of a file not named .xml by its stem.
  const std::string out = dir.File("out");
  // Takes both of the command's output streams, as only the exit code and the written file are
  // checked. It must stay open until RunConvert returns.
  std::FILE* sink = std::fopen("/dev/null", "w");
  EXPECT_EQ(RunConvert({"--to", "page", "--output", out, dir.WriteBytes("scan.hocr", hocr)}, sink,
                       sink),
            0);
  std::fclose(sink);
  // The input scan.hocr becomes scan.xml: the old extension is replaced, not kept in front of the
  // new one.
  EXPECT_EQ(testing::NamesIn(out), std::set<std::string>{"scan.xml"});
  EXPECT_EQ(FormatOfFile(out + "/scan.xml"), "page");
}

}  // namespace
}  // namespace veld
