#include "commands/load_annotations.h"

#include <gtest/gtest.h>

#include "formats/annotation_writer.h"
#include "formats/save_records.h"
#include "views/draw_regions.h"
#include "support/regions.h"
#include "support/temp_dir.h"
#include "model/coordinate_range.h"
#include "views/tiling.h"

namespace veld {
namespace {

using Points = std::vector<cv::Point>;
using testing::GridOf;
using testing::TempDir;

ImageAnnotation Annotation(const std::string& name, const std::string& width,
                           const std::string& height, const std::vector<Points>& regions) {
  ImageAnnotation annotation{name, {}, height, width};
  for (const Points& points : regions) {
    annotation.regions.push_back(
        Region{"paragraph", std::to_string(annotation.regions.size()), points});
  }
  return annotation;
}

TEST(ScalePointToCell, FormsTheRatioFirst) {
  const struct {
    cv::Size cell;
    std::string width, height;
    cv::Point in, out;
  } cases[] = {
      {{600, 800}, "1240", "1754", {620, 877}, {299, 400}},
      {{600, 800}, "1240", "1754", {1240, 1754}, {599, 800}},
      {{600, 400}, "1240", "1754", {124, 210}, {59, 47}},
      {{600, 800}, "1200", "800", {400, 0}, {200, 0}},
      {{600, 800}, " 1240.0", "+1754", {620, 877}, {299, 400}},
      {{600, 800}, "1240.5", "1754", {1240, 0}, {599, 0}},
      {{600, 800}, "1240px", "1754", {620, 877}, {299, 400}},
  };
  for (const auto& c : cases) {
    cv::Point out;
    const Status status =
        ScalePointToCell(c.cell, c.in, ImageAnnotation{"p", {}, c.height, c.width}, &out);
    ASSERT_TRUE(status.ok()) << c.width << ": " << status.reason();
    EXPECT_EQ(out, c.out) << c.width << " " << c.in;
  }
}

TEST(ScalePointToCell, SizesThatAreNoSizesFail) {
  for (const std::string width : {"", "wide", "0", "-1240", "0.0", "inf", "nan", "1e400"}) {
    cv::Point out(7, 7);
    const Status status =
        ScalePointToCell({600, 800}, {10, 10}, ImageAnnotation{"p", {}, "800", width}, &out);
    EXPECT_FALSE(status.ok()) << width;
    EXPECT_EQ(out, cv::Point(7, 7)) << width;
  }
}

// A scaled point must stay where a tile's offset, a bounding box and a label
// can still be added to it.
TEST(ScalePointToCell, AResultBeyondTheCoordinateRangeFails) {
  const struct {
    std::string width;
    cv::Point in;
    bool ok;
  } cases[] = {
      {"600", {kMaxCoordinate, -kMaxCoordinate}, true},
      {"300", {kMaxCoordinate / 2, 0}, true},
      {"300", {kMaxCoordinate / 2 + 1, 0}, false},
      {"300", {-kMaxCoordinate / 2 - 1, 0}, false},
      {"1", {2000000000, 0}, false},
      {"1e-300", {1, 0}, false},
  };
  for (const auto& c : cases) {
    cv::Point out(7, 7);
    const Status status =
        ScalePointToCell({600, 800}, c.in, ImageAnnotation{"p", {}, "800", c.width}, &out);
    EXPECT_EQ(status.ok(), c.ok) << c.width << " " << c.in << ": " << status.reason();
    if (!c.ok) {
      EXPECT_EQ(out, cv::Point(7, 7));
      EXPECT_NE(status.reason().find("lies too far outside its image"), std::string::npos);
    }
  }
}

TEST(OffsetPointsToTile, MovesIntoTheCellOfTheImage) {
  const ImageGrid six = GridOf({{"0", {10, 10}}, {"1", {10, 10}}, {"2", {10, 10}},
                              {"3", {10, 10}}, {"4", {10, 10}}, {"5", {10, 10}}});
  EXPECT_EQ(OffsetPointsToTile({{0, 0}, {5, 6}}, six, 5), (Points{{300, 532}, {305, 538}}));
  EXPECT_EQ(OffsetPointsToTile({{1, 2}}, six, 0), (Points{{1, 2}}));
}

TEST(MergeAnnotations, ContinuesTheIdsAndKeepsTheFirstNameAndSize) {
  const ImageAnnotation first = Annotation("a.jpg", "100", "200", {{{1, 1}}, {{2, 2}}});
  const ImageAnnotation second = Annotation("b.jpg", "300", "400", {{{3, 3}}});
  const ImageAnnotation merged = MergeAnnotations({first, second});
  EXPECT_EQ(merged.imageName, "a.jpg");
  EXPECT_EQ(merged.imageWidth, "100");
  EXPECT_EQ(merged.imageHeight, "200");
  ASSERT_EQ(merged.regions.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(merged.regions[i].regionID, std::to_string(i));
  EXPECT_EQ(merged.regions[2].regionPoints, (Points{{3, 3}}));
  EXPECT_TRUE(MergeAnnotations({}).regions.empty());
}

TEST(DrawLoadedAnnotations, DrawsTheRegionsOfOpenedImagesInTheirCells) {
  const ImageGrid grid = GridOf({{"a.jpg", {1240, 1754}}, {"b.jpg", {1240, 1754}}});
  const std::vector<ImageAnnotation> annotations = {
      Annotation("b.jpg", "1240", "1754", {{{124, 210}, {620, 877}}}),
      Annotation("other.jpg", "1240", "1754", {{{1, 1}, {50, 50}}}),  // no such image
      Annotation("a.jpg", "1240", "1754", {{{0, 0}, {1240, 1754}}, {{620, 0}, {1240, 877}}}),
  };
  cv::Mat image;
  ImageAnnotation canvas;
  ASSERT_TRUE(DrawLoadedAnnotations(grid, annotations, &image, &canvas).ok());
  EXPECT_EQ(canvas.imageName, "temp");
  EXPECT_EQ(canvas.imageWidth, "600");
  EXPECT_EQ(canvas.imageHeight, "800");
  ASSERT_EQ(canvas.regions.size(), 3u);
  // Image order first: the regions of a.jpg, then those of b.jpg.
  EXPECT_EQ(canvas.regions[0].regionPoints, (Points{{0, 0}, {599, 400}}));
  EXPECT_EQ(canvas.regions[1].regionPoints, (Points{{299, 0}, {599, 200}}));
  EXPECT_EQ(canvas.regions[2].regionPoints, (Points{{59, 447}, {299, 600}}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(canvas.regions[i].regionID, std::to_string(i));
  EXPECT_EQ(cv::norm(image, DrawRegions(grid, canvas), cv::NORM_INF), 0.0)
      << "the picture is the drawing of the new canvas annotation";
}

TEST(DrawLoadedAnnotations, ABadSizeChangesNothing) {
  const ImageGrid grid = GridOf({{"a.jpg", {1240, 1754}}});
  cv::Mat image(1, 1, CV_8UC3);
  ImageAnnotation canvas{"before", {}, "", ""};
  const Status status = DrawLoadedAnnotations(
      grid, {Annotation("a.jpg", "", "1754", {{{1, 1}}})}, &image, &canvas);
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.reason().find("a.jpg"), std::string::npos) << status.reason();
  EXPECT_EQ(canvas.imageName, "before");
  EXPECT_EQ(image.size(), cv::Size(1, 1));
  // An annotation without regions needs no size.
  EXPECT_TRUE(DrawLoadedAnnotations(grid, {Annotation("a.jpg", "", "", {})}, &image, &canvas).ok());
}

class LoadAnnotationFileTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const ImageAnnotation& annotation) {
    const std::string path = dir_.File(name);
    EXPECT_TRUE(WriteAnnotationXml(ToXmlAnnotation(annotation), path).ok());
    return path;
  }

  TempDir dir_;
  Workspace ws_;
};

TEST_F(LoadAnnotationFileTest, AppendsAndDrawsAFileOfAnOpenedImage) {
  ws_.imageGrid = GridOf({{"page_014.jpg", {1240, 1754}}});
  const std::string path =
      Write("page_014.xml", Annotation("page_014.jpg", "1240", "1754", {{{620, 877}, {1240, 1754}}}));
  const LoadResult result = LoadAnnotationFile(ws_, path);
  ASSERT_TRUE(result.status.ok()) << result.status.reason();
  EXPECT_TRUE(result.redrawn);
  EXPECT_EQ(ws_.annotationFilePath, path);
  ASSERT_EQ(ws_.annotations.size(), 1u);
  EXPECT_EQ(ws_.annotations[0].regions[0].regionPoints, (Points{{620, 877}, {1240, 1754}}))
      << "annotations keep image pixels";
  ASSERT_EQ(ws_.canvasAnnotation.regions.size(), 1u);
  EXPECT_EQ(ws_.canvasAnnotation.regions[0].regionPoints, (Points{{299, 400}, {599, 800}}));
  EXPECT_FALSE(ws_.currentImage.empty());

  // The same file again: its regions are on the canvas already.
  EXPECT_TRUE(LoadAnnotationFile(ws_, path).alreadyLoaded);
  EXPECT_EQ(ws_.annotations.size(), 1u);
  EXPECT_EQ(ws_.canvasAnnotation.regions.size(), 1u);
}

TEST_F(LoadAnnotationFileTest, MergesIntoAnAnnotationNamedByTheFullPath) {
  ws_.imageGrid = GridOf({{"page.jpg", {600, 800}}});
  const std::string path =
      Write("page.xml", Annotation("page.jpg", "600", "800", {{{5, 5}, {9, 9}}}));
  ws_.annotations = {Annotation(path, "1", "2", {{{1, 1}}, {{2, 2}}}),
                     Annotation("page.jpg", "600", "800", {})};
  ASSERT_TRUE(LoadAnnotationFile(ws_, path).status.ok());
  ASSERT_EQ(ws_.annotations.size(), 2u) << "merged, not appended";
  const ImageAnnotation& merged = ws_.annotations[0];
  EXPECT_EQ(merged.imageName, path);
  EXPECT_EQ(merged.imageWidth, "1");
  ASSERT_EQ(merged.regions.size(), 3u);
  EXPECT_EQ(merged.regions[2].regionID, "2");
  EXPECT_EQ(merged.regions[2].regionPoints, (Points{{5, 5}, {9, 9}}));
}

TEST_F(LoadAnnotationFileTest, FailuresLeaveTheWorkspaceAsTheRulesSay) {
  ws_.imageGrid = GridOf({{"page.jpg", {600, 800}}});
  ws_.annotations = {Annotation("page.jpg", "600", "800", {{{1, 1}, {20, 20}}})};
  ws_.canvasAnnotation = Annotation("temp", "600", "800", {{{1, 1}, {20, 20}}});
  const ImageAnnotation canvasBefore = ws_.canvasAnnotation;

  // A coordinate that is no number: annotations stay as they were.
  const std::string badNumber = dir_.WriteBytes(
      "bad-number.xml",
      "<annotation><imageName>page.jpg</imageName><imageWidth>600</imageWidth>"
      "<imageHeight>800</imageHeight><textRegion><regionID>0</regionID>"
      "<regionType>title</regionType><regionCoordinate>5,,6</regionCoordinate>"
      "</textRegion></annotation>");
  LoadResult result = LoadAnnotationFile(ws_, badNumber);
  EXPECT_FALSE(result.status.ok());
  EXPECT_FALSE(result.redrawn);
  EXPECT_EQ(ws_.annotationFilePath, badNumber);
  EXPECT_EQ(ws_.annotations.size(), 1u);

  // A size that is no size: nothing appended, drawn or replaced.
  const std::string badSize =
      Write("bad-size.xml", Annotation("page.jpg", "wide", "800", {{{5, 5}, {9, 9}}}));
  result = LoadAnnotationFile(ws_, badSize);
  EXPECT_FALSE(result.status.ok());
  EXPECT_FALSE(result.redrawn);
  EXPECT_EQ(ws_.annotations.size(), 1u);
  EXPECT_EQ(ws_.canvasAnnotation.regions.size(), canvasBefore.regions.size());
  EXPECT_TRUE(ws_.currentImage.empty());

  // Not an annotation file: reported, and nothing appended or drawn.
  const std::string notXml = dir_.WriteBytes("notes.xml", "just words");
  ::testing::internal::CaptureStdout();
  result = LoadAnnotationFile(ws_, notXml);
  ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(result.status.ok());
  EXPECT_FALSE(result.redrawn);
  EXPECT_EQ(ws_.annotations.size(), 1u);
  EXPECT_EQ(ws_.canvasAnnotation.regions.size(), 1u);
  EXPECT_TRUE(ws_.currentImage.empty());
}

}  // namespace
}  // namespace veld
