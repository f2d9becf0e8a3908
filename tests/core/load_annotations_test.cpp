/*
 * Checks the path of an annotation file from disk onto an opened page and from there onto the
 * canvas. A load finds the page by image name, scales the points from the size the file states to
 * the page's real size, and appends the regions as one undoable step. Pages keep image pixels; the
 * smaller canvas coordinates are worked out from them, by scaling into a cell and then moving by
 * the cell's place. The first tests take these two calculations alone, the later ones run whole
 * loads against a document, including loads that must fail without a trace.
 */
#include "commands/load_annotations.h"

#include <gtest/gtest.h>

#include "commands/save_command.h"
#include "formats/annotation_writer.h"
#include "formats/save_records.h"
#include "marking/region_marker.h"
#include "model/coordinate_range.h"
#include "model/document.h"
#include "support/document_views.h"
#include "support/fakes.h"
#include "support/temp_dir.h"
#include "views/canvas_view.h"
#include "views/draw_regions.h"

namespace veld {
namespace {

using Points = std::vector<cv::Point>;
using testing::CanvasAnnotationOf;
using testing::TempDir;

// Sizes are strings because a file may state anything there. The initializer takes height before
// width, the reverse of the parameters here, so swapping them would compile unnoticed.
ImageAnnotation Annotation(const std::string& name, const std::string& width,
                           const std::string& height, const std::vector<Points>& regions) {
  ImageAnnotation annotation{name, {}, height, width};
  for (const Points& points : regions) {
    // The id is the number of regions already in the list, so ids run "0", "1" and so on, starting
    // anew for each file.
    annotation.regions.push_back(
        Region{"paragraph", std::to_string(annotation.regions.size()), points});
  }
  return annotation;
}

TEST(ScalePointToCell, FormsTheRatioFirst) {
  // With the ratio formed first, 600 / 1240 is rounded a little low, so 620 times it falls just
  // short of 300 and is cut to 299. Multiplying first would give exactly 300. Likewise 1240 lands
  // on 599, and 210 * (400 / 1754) = 47.89 becomes 47. Leading spaces, a plus sign and trailing
  // text such as "px" are accepted in a size.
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
  // Besides text that is no number, this covers zero and negative sizes, infinity, NaN and 1e400,
  // which is beyond the range of a double. The (7, 7) in out shows that a failure writes nothing.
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
  // The cell is 600 wide, so width "600" scales by 1 and "300" by 2. The limit itself is allowed:
  // kMaxCoordinate / 2 still fits once doubled, one more does not. The last two rows give about
  // 1.2e12 and 6e302, far beyond an int, so the check has to precede the conversion, which is
  // undefined for such values.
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

// A page's points go into its cell of the tiling: pages of the cell's size
// keep them, moved by the cell's place.
TEST(RegionOnCanvas, MovesIntoTheCellOfThePage) {
  const cv::Size cell(300, 266);  // six pages: 2 x 3 cells of 300 x 266
  // Page 5 sits in column 5 % 2 = 1 and row 5 / 2 = 2, so its points move by (300, 2 * 266) =
  // (300, 532).
  EXPECT_EQ(RegionOnCanvas(Region{"", "0", {{0, 0}, {5, 6}}}, 5, 6, cell),
            (Points{{300, 532}, {305, 538}}));
  EXPECT_EQ(RegionOnCanvas(Region{"", "0", {{1, 2}}}, 0, 6, cell), (Points{{1, 2}}));
}

// Each test gets a new folder and a new, empty document, so no test sees what another one loaded.
class LoadAnnotationFileTest : public ::testing::Test {
 protected:
  // Writes through the program's own writer, so these tests also depend on what is written being
  // readable again. It uses EXPECT_TRUE because a gtest ASSERT cannot be used in a function that
  // returns a value.
  std::string Write(const std::string& name, const ImageAnnotation& annotation) {
    const std::string path = dir_.File(name);
    EXPECT_TRUE(WriteAnnotationXml(ToXmlAnnotation(annotation), path).ok());
    return path;
  }

  TempDir dir_;
  Document document_;
};

TEST_F(LoadAnnotationFileTest, AppendsAndDrawsAFileOfAnOpenedImage) {
  testing::AddPlainPage(document_, "page_014.jpg", {1240, 1754});
  const std::string path =
      Write("page_014.xml", Annotation("page_014.jpg", "1240", "1754", {{{620, 877}, {1240, 1754}}}));
  const LoadResult result = LoadAnnotationFile(document_, path);
  ASSERT_TRUE(result.status.ok()) << result.status.reason();
  EXPECT_TRUE(result.wasRead);
  EXPECT_EQ(result.page, 0);
  EXPECT_EQ(result.imageName, "page_014.jpg");
  EXPECT_EQ(document_.page(0).file.path, path);
  EXPECT_EQ(document_.page(0).file.format, "veld");
  ASSERT_EQ(document_.page(0).regions.size(), 1u);
  EXPECT_EQ(document_.page(0).regions[0].regionPoints, (Points{{620, 877}, {1240, 1754}}))
      << "pages keep image pixels";
  EXPECT_FALSE(document_.changed(0)) << "the page holds what its file holds";
  const ImageAnnotation canvas = CanvasAnnotationOf(document_);
  ASSERT_EQ(canvas.regions.size(), 1u);
  EXPECT_EQ(canvas.regions[0].regionPoints, (Points{{299, 400}, {599, 800}}));

  // The same file again: its regions are on their page already.
  const std::uint64_t revision = document_.revision();
  // A repeated load is told by its own flag and leaves no undo step and no new revision, so it
  // cannot mark the page as changed.
  EXPECT_TRUE(LoadAnnotationFile(document_, path).alreadyLoaded);
  EXPECT_EQ(document_.page(0).regions.size(), 1u);
  EXPECT_EQ(document_.UndoableSteps(), 1u);
  EXPECT_EQ(document_.revision(), revision);
}

// The regions of a page's files follow those it holds, numbered on from
// them; the page keeps the file it got first, and a save states the image's
// name and real size, whatever the files stated.
TEST_F(LoadAnnotationFileTest, AppendsAfterThePageRegionsAndContinuesTheIds) {
  testing::AddPlainPage(document_, "page.jpg", {600, 800});
  // Given without an id, this region becomes "0". Both files also number their regions from "0",
  // so keeping the ids of the files would produce duplicates.
  document_.AddRegion(0, Region{"title", "", {{1, 1}, {2, 2}}});
  const std::string first =
      Write("first.xml", Annotation("page.jpg", "600", "800", {{{5, 5}, {9, 9}}}));
  const std::string second =
      Write("second.xml", Annotation("page.jpg", "300", "400", {{{3, 3}, {4, 4}}}));
  ASSERT_TRUE(LoadAnnotationFile(document_, first).status.ok());
  ASSERT_TRUE(LoadAnnotationFile(document_, second).status.ok());
  const Page& page = document_.page(0);
  ASSERT_EQ(page.regions.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(page.regions[i].regionID, std::to_string(i));
  EXPECT_EQ(page.regions[1].regionPoints, (Points{{5, 5}, {9, 9}}));
  // The second file states 300 x 400 for a page of 600 x 800, so its points double: (3, 3) becomes
  // (6, 6) and (4, 4) becomes (8, 8).
  EXPECT_EQ(page.regions[2].regionPoints, (Points{{6, 6}, {8, 8}})) << "scaled to the real size";
  EXPECT_EQ(page.file.path, first);
  EXPECT_EQ(page.loadedFiles.size(), 2u);
  EXPECT_TRUE(document_.changed(0)) << "the region marked before the loads is not saved";
  const ImageAnnotation saved = AnnotationOfPage(page);
  EXPECT_EQ(saved.imageName, "page.jpg");
  EXPECT_EQ(saved.imageWidth, "600");
  EXPECT_EQ(saved.imageHeight, "800");
  ASSERT_EQ(saved.regions.size(), 3u);
  EXPECT_EQ(saved.regions[2].regionID, "2");

  // Each load is one step.
  ASSERT_TRUE(document_.Undo());
  // Undoing the second load leaves the page's file alone, since that came from the first load.
  // Undoing the first takes away its region and the file together.
  EXPECT_EQ(document_.page(0).regions.size(), 2u);
  EXPECT_EQ(document_.page(0).file.path, first);
  ASSERT_TRUE(document_.Undo());
  EXPECT_EQ(document_.page(0).regions.size(), 1u);
  EXPECT_TRUE(document_.page(0).file.empty());
}

// Regions go onto the first page of their image, in page order on the
// canvas, after which the window shows exactly the drawing of them.
TEST_F(LoadAnnotationFileTest, DrawsTheRegionsOfOpenedImagesInTheirCells) {
  // Two pages share the 600 x 800 canvas as cells of 600 x 400, one above the other. For b.jpg,
  // (124, 210) scales to (59, 47) and moves down by 400 to (59, 447).
  testing::AddPlainPages(document_, {{"a.jpg", {1240, 1754}}, {"b.jpg", {1240, 1754}}});
  const std::string files[] = {
      Write("b.xml", Annotation("b.jpg", "1240", "1754", {{{124, 210}, {620, 877}}})),
      Write("other.xml", Annotation("other.jpg", "1240", "1754", {{{1, 1}, {50, 50}}})),
      Write("a.xml",
            Annotation("a.jpg", "1240", "1754", {{{0, 0}, {1240, 1754}}, {{620, 0}, {1240, 877}}})),
  };
  // The files are loaded in another order than the pages stand in. -1 means that no opened page
  // has the image's name, which is still a successful read and adds nothing to the canvas.
  const int pages[] = {1, -1, 0};
  for (int i = 0; i < 3; ++i) {
    const LoadResult result = LoadAnnotationFile(document_, files[i]);
    ASSERT_TRUE(result.status.ok()) << files[i] << ": " << result.status.reason();
    EXPECT_TRUE(result.wasRead) << files[i];
    EXPECT_EQ(result.page, pages[i]) << files[i];
  }
  const ImageAnnotation canvas = CanvasAnnotationOf(document_);
  EXPECT_EQ(canvas.imageName, "temp");
  EXPECT_EQ(canvas.imageWidth, "600");
  EXPECT_EQ(canvas.imageHeight, "800");
  ASSERT_EQ(canvas.regions.size(), 3u);
  // Page order first: the regions of a.jpg, then those of b.jpg.
  EXPECT_EQ(canvas.regions[0].regionPoints, (Points{{0, 0}, {599, 400}}));
  EXPECT_EQ(canvas.regions[1].regionPoints, (Points{{299, 0}, {599, 200}}));
  EXPECT_EQ(canvas.regions[2].regionPoints, (Points{{59, 447}, {299, 600}}));
  // Ids on the canvas run on across pages: the region of b.jpg is "0" on its own page but "2"
  // here.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(canvas.regions[i].regionID, std::to_string(i));

  testing::ScriptedChooser chooser;
  testing::AnsweringRetypeQuestion retype;
  testing::RecordingWindow window;
  RegionMarker marker(document_, chooser, retype, window);
  ASSERT_TRUE(marker.ShowRegions().ok());
  // NORM_INF is the largest difference of any channel value, so 0 means that the two pictures are
  // identical.
  EXPECT_EQ(cv::norm(window.image, DrawRegions(testing::GridOf(document_), canvas), cv::NORM_INF),
            0.0)
      << "the picture is the drawing of the canvas regions";
}

TEST_F(LoadAnnotationFileTest, FailuresLeaveTheDocumentAsItWas) {
  testing::AddPlainPage(document_, "page.jpg", {600, 800});
  document_.AddRegion(0, Region{"paragraph", "", {{1, 1}, {20, 20}}});
  const std::uint64_t revision = document_.revision();
  // Run after each failing load on the same document, so it compares with the state before the
  // first of them. The one region and the one undo step come from the AddRegion above.
  const auto expectUnchanged = [&](const std::string& what) {
    EXPECT_EQ(document_.page(0).regions.size(), 1u) << what;
    EXPECT_EQ(CanvasAnnotationOf(document_).regions.size(), 1u) << what;
    EXPECT_EQ(document_.UndoableSteps(), 1u) << what;
    EXPECT_EQ(document_.revision(), revision) << what;
    EXPECT_TRUE(document_.page(0).file.empty()) << what;
    EXPECT_TRUE(document_.page(0).loadedFiles.empty()) << what;
  };

  // A coordinate that is no number.
  const std::string badNumber = dir_.WriteBytes(
      "bad-number.xml",
      "<annotation><imageName>page.jpg</imageName><imageWidth>600</imageWidth>"
      "<imageHeight>800</imageHeight><textRegion><regionID>0</regionID>"
      "<regionType>title</regionType><regionCoordinate>5,,6</regionCoordinate>"
      "</textRegion></annotation>");
  // The image name and size are good here, so the empty number between the commas in "5,,6" is
  // what makes the load fail.
  LoadResult result = LoadAnnotationFile(document_, badNumber);
  EXPECT_FALSE(result.status.ok());
  EXPECT_FALSE(result.wasRead);
  expectUnchanged("a coordinate that is no number");

  // A size that is no size, for a file with regions: nothing appended or
  // drawn, and the reason names the image.
  const std::string badSize =
      Write("bad-size.xml", Annotation("page.jpg", "wide", "800", {{{5, 5}, {9, 9}}}));
  result = LoadAnnotationFile(document_, badSize);
  EXPECT_FALSE(result.status.ok());
  EXPECT_NE(result.status.reason().find("page.jpg"), std::string::npos) << result.status.reason();
  EXPECT_FALSE(result.wasRead);
  expectUnchanged("a size that is no size");

  // Not an annotation file: reported, and nothing appended or drawn.
  const std::string notXml = dir_.WriteBytes("notes.xml", "just words");
  ::testing::internal::CaptureStdout();
  // What is printed during this load is captured and thrown away. The capture has to be ended
  // before the checks, so that their own messages reach the output.
  result = LoadAnnotationFile(document_, notXml);
  ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(result.status.ok());
  EXPECT_FALSE(result.wasRead);
  expectUnchanged("not an annotation file");

  // A file without regions needs no size.
  const std::string noRegions = Write("no-regions.xml", Annotation("page.jpg", "wide", "", {}));
  // With no points to scale, the width "wide" and the empty height are not an error, and the page
  // is still found by its image name.
  result = LoadAnnotationFile(document_, noRegions);
  EXPECT_TRUE(result.status.ok()) << result.status.reason();
  EXPECT_EQ(result.page, 0);
}

}  // namespace
}  // namespace veld
