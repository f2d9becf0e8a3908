// Regions read from a file and left as they are must be saved with exactly
// the points they were read with, however often a page is reopened and saved.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "commands/load_annotations.h"
#include "commands/save_command.h"
#include "formats/annotation_writer.h"
#include "formats/format_table.h"
#include "formats/save_records.h"
#include "marking/region_marker.h"
#include "model/document.h"
#include "support/document_views.h"
#include "support/fakes.h"
#include "support/regions.h"
#include "support/temp_dir.h"
#include "views/split_regions.h"

namespace veld {
namespace {

using Points = std::vector<cv::Point>;
using Pages = std::vector<std::pair<std::string, cv::Size>>;
using testing::Corners;
using testing::ReadBytes;
using testing::TempDir;

// One open-and-save cycle as the commands run it: the images opened, the file
// loaded, then the first page saved to `out` in the tool's own format.
void Cycle(const Pages& pages, const std::string& in, const std::string& out) {
  Document document;
  testing::AddPlainPages(document, pages);
  ASSERT_TRUE(LoadAnnotationFile(document, in).status.ok());
  const Status saved = SavePage(document, 0, out, *FormatById("veld"));
  ASSERT_TRUE(saved.ok()) << saved.reason();
  EXPECT_FALSE(document.changed(0));
}

class LosslessReloadTest : public ::testing::Test {
 protected:
  std::string WriteFile(const std::string& name, const ImageAnnotation& annotation) {
    const std::string path = dir_.File(name);
    EXPECT_TRUE(WriteAnnotationXml(ToXmlAnnotation(annotation), path).ok());
    return path;
  }
  TempDir dir_;
};

TEST_F(LosslessReloadTest, UntouchedRegionsSurviveTenCycles) {
  // An A4 page at 300 dpi, alone and then with two more pages beside it.
  const ImageAnnotation page{"page.jpg",
                             {Region("paragraph", "0", Corners(1243, 1777, 2001, 2999)),
                              Region("title", "1", Corners(101, 99, 2379, 333))},
                             "3508",
                             "2480"};
  for (const Pages& pages :
       {Pages{{"page.jpg", {2480, 3508}}},
        Pages{{"page.jpg", {2480, 3508}}, {"b.jpg", {1240, 1754}}, {"c.jpg", {999, 1403}}}}) {
    const std::string first = WriteFile("first.xml", page);
    std::string previous = first;
    for (int cycle = 1; cycle <= 10; ++cycle) {
      const std::string next = dir_.File("cycle" + std::to_string(cycle) + ".xml");
      Cycle(pages, previous, next);
      ASSERT_EQ(ReadBytes(next), ReadBytes(first)) << "cycle " << cycle << ", " << pages.size()
                                                 << " images";
      previous = next;
    }
  }
}

TEST_F(LosslessReloadTest, PolygonsKeepEveryPointInOrder) {
  // Points off the canvas grid, more than four of them, from the polygon dialect.
  const std::string polygon = dir_.WriteBytes(
      "polygon.xml",
      "<annotation><filename>scan.jpg</filename><object><name>maths</name><deleted>0</deleted>"
      "<id>7</id><polygon><pt><x>1001</x><y>13</y></pt><pt><x>1517</x><y>29</y></pt>"
      "<pt><x>1403</x><y>777</y></pt><pt><x>997</x><y>701</y></pt><pt><x>1003</x><y>401</y></pt>"
      "</polygon></object><imagesize><nrows>1520</nrows><ncols>1999</ncols></imagesize>"
      "</annotation>");
  Document document;
  testing::AddPlainPage(document, "scan.jpg", {1999, 1520});
  ASSERT_TRUE(LoadAnnotationFile(document, polygon).status.ok());
  const Points read = {{1001, 13}, {1517, 29}, {1403, 777}, {997, 701}, {1003, 401}};
  EXPECT_EQ(document.page(0).regions.at(0).regionPoints, read);
  EXPECT_EQ(AnnotationOfPage(document.page(0)).regions.at(0).regionPoints, read);
}

TEST_F(LosslessReloadTest, EditedRegionsConvertAsUsualAndOtherSizesScaleOnce) {
  const std::string file = WriteFile(
      "page.xml", ImageAnnotation{"page.jpg",
                                  {Region("paragraph", "0", Corners(1243, 1777, 2001, 2999)),
                                   Region("caption", "1", Corners(100, 3100, 900, 3300)),
                                   Region("table", "2", Corners(1500, 100, 2400, 900))},
                                  "3508",
                                  "2480"});
  Document document;
  testing::AddPlainPage(document, "page.jpg", {2480, 3508});
  ASSERT_TRUE(LoadAnnotationFile(document, file).status.ok());
  testing::ScriptedChooser chooser;
  testing::AnsweringRetypeQuestion retype;
  testing::RecordingWindow window;
  RegionMarker marker(document, chooser, retype, window);
  const std::vector<Region> regions = testing::CanvasAnnotationOf(document).regions;

  // Retype region 1: its points stay as read.
  marker.OnMouse(kLeftButtonDown, regions[1].regionPoints[0].x + 5, regions[1].regionPoints[0].y + 5);
  chooser.script = {6};
  marker.OnMouse(kMiddleButtonDown, 0, 0);
  // Re-mark region 2: it is converted from its new canvas box.
  marker.OnMouse(kLeftButtonDown, regions[2].regionPoints[0].x + 5, regions[2].regionPoints[0].y + 5);
  marker.OnMouse(kLeftButtonDown, 400, 20);
  chooser.script = {13};
  marker.OnMouse(kLeftButtonDown, 580, 200);
  // Delete region 0.
  marker.OnMouse(kLeftButtonDown, regions[0].regionPoints[0].x + 5, regions[0].regionPoints[0].y + 5);
  marker.OnMouse(kRightButtonDown, regions[0].regionPoints[0].x + 5, regions[0].regionPoints[0].y + 5);

  const ImageAnnotation saved = AnnotationOfPage(document.page(0));
  ASSERT_EQ(saved.regions.size(), 2u);
  const Region& retyped = saved.regions[0];
  EXPECT_EQ(retyped.regionType, "footnote");
  EXPECT_EQ(retyped.regionID, "0");
  EXPECT_EQ(retyped.regionPoints, Corners(100, 3100, 900, 3300));
  const Region& remarked = saved.regions[1];
  EXPECT_EQ(remarked.regionID, "1");
  // (400,20)-(580,200) in a 600 x 800 cell, times 2480/600 and 3508/800,
  // truncated: 1653.3, 87.7, 2397.3, 877.
  EXPECT_EQ(remarked.regionPoints, Corners(1653, 87, 2397, 877));

  // A file that states another size than the image's has its points scaled
  // to the real size once, when it is read (2480/1240 and 3508/1754): it
  // does not creep through the canvas, and is drawn from the real size.
  const std::string halfSize = WriteFile(
      "half.xml",
      ImageAnnotation{"page.jpg", {Region("paragraph", "0", Corners(621, 888, 1000, 1499))}, "1754",
                      "1240"});
  Document other;
  testing::AddPlainPage(other, "page.jpg", {2480, 3508});
  ASSERT_TRUE(LoadAnnotationFile(other, halfSize).status.ok());
  EXPECT_EQ(other.page(0).regions.at(0).regionPoints, Corners(1242, 1776, 2000, 2998));
  // Into the cell by 2480/600 and 3508/800: 300.4, 405.0, 483.8, 683.6, truncated.
  EXPECT_EQ(testing::CanvasAnnotationOf(other).regions.at(0).regionPoints,
            Corners(300, 405, 483, 683));
  EXPECT_EQ(AnnotationOfPage(other.page(0)).regions.at(0).regionPoints,
            Corners(1242, 1776, 2000, 2998));
}

TEST_F(LosslessReloadTest, WithoutTheRememberedPointsAnUntouchedRegionWouldCreep) {
  // The conversion both ways, as it stands for regions that are not kept:
  // (1243,1777)-(2001,2999) on an A4 page comes back as (1240,1775)-(2000,2994).
  std::vector<cv::Point> canvas;
  ASSERT_TRUE(ScalePointsToCell({600, 800}, Corners(1243, 1777, 2001, 2999),
                                ImageAnnotation{"page.jpg", {}, "3508", "2480"}, &canvas)
                  .ok());
  EXPECT_EQ(ScaleCellPoints(canvas, {600, 800}, {2480, 3508}), Corners(1240, 1775, 2000, 2994));
}

// Two images of one name (from two folders): a file of that name goes onto
// the first of them, its points as read, and the other page stays empty.
TEST_F(LosslessReloadTest, AnImageOpenedTwiceGetsThePointsOnItsFirstPage) {
  const std::string file = WriteFile(
      "page.xml", ImageAnnotation{"page.jpg", {Region("title", "0", Corners(1243, 1777, 2001, 2999))},
                                  "3508", "2480"});
  Document document;
  testing::AddPlainPages(document, {{"page.jpg", {2480, 3508}}, {"page.jpg", {2480, 3508}}});
  const LoadResult result = LoadAnnotationFile(document, file);
  ASSERT_TRUE(result.status.ok()) << result.status.reason();
  EXPECT_EQ(result.page, 0);
  ASSERT_EQ(testing::CanvasAnnotationOf(document).regions.size(), 1u);
  EXPECT_EQ(AnnotationOfPage(document.page(0)).regions.at(0).regionPoints,
            Corners(1243, 1777, 2001, 2999));
  EXPECT_TRUE(document.page(1).regions.empty());
}

}  // namespace
}  // namespace veld
