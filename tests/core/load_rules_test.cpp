// The rules of loading one annotation file into the document: a load that
// fails leaves no trace, a size the file does not state is the open image's,
// the user learns what was drawn and what was left out, a file is loaded once,
// and the clicks start afresh after a load.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "commands/load_annotations.h"
#include "commands/save_command.h"
#include "marking/region_marker.h"
#include "model/document.h"
#include "support/document_views.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace veld {
namespace {

using Points = std::vector<cv::Point>;
using testing::TempDir;

// What a load may change, as text, so that "unchanged" is one comparison
// that shows the difference: each page's regions in its pixels, its file, the
// files loaded onto it and whether it changed; the canvas regions; the
// history.
std::string Describe(const Document& document) {
  std::ostringstream out;
  const auto annotation = [&](const ImageAnnotation& a) {
    out << a.imageName << " " << a.imageWidth << "x" << a.imageHeight << ":";
    for (const Region& r : a.regions) {
      out << " [" << r.regionType << " " << r.regionID;
      for (const cv::Point& p : r.regionPoints) out << " " << p.x << "," << p.y;
      out << "]";
    }
    out << "\n";
  };
  for (int k = 0; k < document.pageCount(); ++k) {
    const Page& page = document.page(k);
    annotation(testing::AnnotationsOf(document)[k]);
    out << "file " << page.file.path << " (" << page.file.format << "), "
        << page.loadedFiles.size() << " loaded, " << (document.changed(k) ? "changed" : "saved")
        << "\n";
  }
  out << "canvas ";
  annotation(testing::CanvasAnnotationOf(document));
  out << document.UndoableSteps() << " steps, " << document.revision() << " revision";
  return out.str();
}

// a.jpg, 1200 x 900, over b.jpg, 800 x 1000: cells of 600 x 400.
void AddTwoPages(Document& document) {
  testing::AddPlainPages(document, {{"a.jpg", {1200, 900}}, {"b.jpg", {800, 1000}}});
}

// One region of a.jpg, (120,90)-(600,450), which lands at (60,40)-(300,200).
const std::string kTitle =
    "<textRegion><regionID>0</regionID><regionType>title</regionType>"
    "<regionCoordinate>120,90,600,90,600,450,120,450</regionCoordinate></textRegion>";
const Points kTitleInImage = {{120, 90}, {600, 90}, {600, 450}, {120, 450}};
const Points kTitleOnCanvas = {{60, 40}, {300, 40}, {300, 200}, {60, 200}};

std::string OwnFile(const std::string& image, const std::string& sizes,
                    const std::string& regions) {
  return "<annotation><imageName>" + image + "</imageName>" + sizes + regions + "</annotation>";
}
const std::string kSizeA = "<imageWidth>1200</imageWidth><imageHeight>900</imageHeight>";

std::string PolygonFile(const std::string& image, const std::string& size,
                        const std::string& objects) {
  return "<annotation><filename>" + image + "</filename>" + objects + size + "</annotation>";
}
const std::string kLive =
    "<object><name>title</name><deleted>0</deleted><id>0</id><polygon><pt><x>120</x><y>90</y>"
    "</pt><pt><x>600</x><y>450</y></pt></polygon></object>";
const std::string kDeleted =
    "<object><name>title</name><deleted>1</deleted><id>1</id><polygon><pt><x>1</x><y>2</y>"
    "</pt></polygon></object>";
const std::string kMaskOnly =
    "<object><name>plate</name><deleted>0</deleted><id>2</id><segm><mask>m.png</mask></segm>"
    "</object>";
const std::string kNoPolygon = "<object><name>car</name><deleted>0</deleted><id>3</id></object>";

class LoadRulesTest : public ::testing::Test {
 protected:
  void SetUp() override { AddTwoPages(document_); }

  LoadResult Load(const std::string& path) { return LoadAnnotationFile(document_, path); }
  LoadResult Load(const std::string& name, const std::string& bytes) {
    return Load(dir_.WriteBytes(name, bytes));
  }
  // The two pages again, without regions or loaded files.
  void Reopen() {
    document_ = Document();
    AddTwoPages(document_);
  }
  const std::vector<Region>& RegionsOf(int page) const { return document_.page(page).regions; }
  ImageAnnotation Canvas() const { return testing::CanvasAnnotationOf(document_); }

  TempDir dir_;
  Document document_;
};

TEST_F(LoadRulesTest, AFailedLoadLeavesNoTraceAndTheNextFileLoads) {
  // First a file whose stated size is no number, then a good one: the good
  // one loads, and nothing is said of the first.
  LoadResult result = Load("bad-size.xml", OwnFile("a.jpg",
                                                   "<imageWidth>wide</imageWidth>"
                                                   "<imageHeight>900</imageHeight>",
                                                   kTitle));
  EXPECT_FALSE(result.status.ok());
  EXPECT_FALSE(result.wasRead);
  EXPECT_EQ(result.page, -1);
  EXPECT_EQ(document_.regionCount(), 0u);
  EXPECT_FALSE(document_.CanUndo());
  EXPECT_TRUE(document_.page(0).file.empty()) << "a failed load names no file for the page";
  result = Load("good.xml", OwnFile("a.jpg", kSizeA, kTitle));
  ASSERT_TRUE(result.status.ok()) << result.status.reason();
  EXPECT_EQ(result.page, 0);
  ASSERT_EQ(RegionsOf(0).size(), 1u);
  EXPECT_EQ(RegionsOf(0)[0].regionPoints, kTitleInImage);
  EXPECT_EQ(document_.page(0).file.path, dir_.File("good.xml"));
  EXPECT_EQ(document_.page(0).file.format, "veld");
  ASSERT_EQ(Canvas().regions.size(), 1u);
  EXPECT_EQ(Canvas().regions[0].regionPoints, kTitleOnCanvas);

  // With a file loaded, no failure changes a thing.
  const std::string before = Describe(document_);
  const struct {
    const char* what;
    std::string bytes;
    std::string reason;  // a part of it
  } cases[] = {
      {"a coordinate that is no number",
       OwnFile("b.jpg", kSizeA,
               "<textRegion>"
               "<regionCoordinate>5,,6</regionCoordinate>"
               "</textRegion>"),
       "number 2 of the coordinate list"},
      {"a stated width that is no number",
       OwnFile("b.jpg", "<imageWidth>wide</imageWidth><imageHeight>900</imageHeight>", kTitle),
       "\"wide\" is not a number"},
      {"a stated height of 0",
       OwnFile("b.jpg", "<imageWidth>800</imageWidth><imageHeight>0</imageHeight>", kTitle),
       "not a size greater than 0"},
      {"a polygon size that is a word",
       PolygonFile("b.jpg", "<imagesize><nrows>tall</nrows><ncols>800</ncols></imagesize>", kLive),
       "\"tall\" is not a number"},
      {"no XML", "just words", "no XML element"},
      {"neither dialect", "<annotation><folder>f</folder><filename>b.jpg</filename></annotation>",
       "neither annotation dialect"},
      {"neither dialect, and cut short", "<annotation><folder>f</folder><filename>b.jpg",
       "neither annotation dialect"},
  };
  int n = 0;
  for (const auto& c : cases) {
    result = Load("bad" + std::to_string(n++) + ".xml", c.bytes);
    EXPECT_FALSE(result.status.ok()) << c.what;
    EXPECT_NE(result.status.reason().find(c.reason), std::string::npos)
        << c.what << ": " << result.status.reason();
    EXPECT_FALSE(result.wasRead) << c.what;
    EXPECT_TRUE(result.notes.empty()) << c.what;
    EXPECT_EQ(result.page, -1) << c.what;
    EXPECT_EQ(Describe(document_), before) << c.what;
  }
  result = Load(dir_.File("missing.xml"));
  EXPECT_FALSE(result.status.ok());
  EXPECT_EQ(Describe(document_), before) << "a missing file";

  // After all that, a good file of b.jpg loads beside the one of a.jpg.
  result = Load("b.xml", OwnFile("b.jpg",
                                 "<imageWidth>800</imageWidth><imageHeight>1000"
                                 "</imageHeight>",
                                 kTitle));
  ASSERT_TRUE(result.status.ok()) << result.status.reason();
  EXPECT_EQ(result.page, 1);
  EXPECT_EQ(Canvas().regions.size(), 2u);
  EXPECT_EQ(RegionsOf(0).size(), 1u);
  EXPECT_EQ(RegionsOf(1).size(), 1u);
}

TEST_F(LoadRulesTest, ASizeTheFileDoesNotStateIsThatOfTheOpenImage) {
  const std::string both =
      "The file states no image size; the size of \"a.jpg\" (1200 x 900) was used.";
  const struct {
    const char* what;
    std::string bytes;
    std::string note;
  } cases[] = {
      {"a polygon file without imagesize", PolygonFile("a.jpg", "", kLive), both},
      {"empty size elements",
       PolygonFile("a.jpg", "<imagesize><nrows></nrows><ncols></ncols></imagesize>", kLive), both},
      {"size elements of line ends only",
       PolygonFile("a.jpg", "<imagesize><nrows>\r\n\r\n</nrows><ncols> \n </ncols></imagesize>",
                   kLive),
       both},
      {"only the height stated",
       PolygonFile("a.jpg", "<imagesize><nrows>900</nrows></imagesize>", kLive),
       "The file states no image width; the width of \"a.jpg\" (1200) was used."},
      {"an own file without sizes", OwnFile("a.jpg", "", kTitle), both},
      {"an own file without its height", OwnFile("a.jpg", "<imageWidth>1200</imageWidth>", kTitle),
       "The file states no image height; the height of \"a.jpg\" (900) was used."},
  };
  int n = 0;
  for (const auto& c : cases) {
    Reopen();
    const LoadResult result = Load("a" + std::to_string(n++) + ".xml", c.bytes);
    ASSERT_TRUE(result.status.ok()) << c.what << ": " << result.status.reason();
    ASSERT_EQ(result.notes.size(), 2u) << c.what;
    EXPECT_EQ(result.notes[0], c.note) << c.what;
    EXPECT_EQ(result.notes[1], "1 region drawn.") << c.what;
    EXPECT_EQ(result.page, 0) << c.what;
    // The size is the image's own, so the points stay as read.
    ASSERT_EQ(RegionsOf(0).size(), 1u) << c.what;
    const Points& inImage = RegionsOf(0)[0].regionPoints;
    EXPECT_EQ(inImage.front(), cv::Point(120, 90)) << c.what;
    EXPECT_NE(std::find(inImage.begin(), inImage.end(), cv::Point(600, 450)), inImage.end())
        << c.what;
    ASSERT_EQ(Canvas().regions.size(), 1u) << c.what;
    const Points onCanvas = Canvas().regions[0].regionPoints;
    EXPECT_EQ(onCanvas.front(), cv::Point(60, 40)) << c.what;
    EXPECT_NE(std::find(onCanvas.begin(), onCanvas.end(), cv::Point(300, 200)), onCanvas.end())
        << c.what;
    // And a save gives them back as read, stating the image's size.
    const ImageAnnotation saved = AnnotationOfPage(document_.page(0));
    EXPECT_EQ(saved.imageWidth, "1200") << c.what;
    EXPECT_EQ(saved.imageHeight, "900") << c.what;
    ASSERT_EQ(saved.regions.size(), 1u) << c.what;
    EXPECT_EQ(saved.regions[0].regionPoints, inImage) << c.what;
  }
}

TEST_F(LoadRulesTest, AnUnstatedSizeComesFromTheFirstImageOfThatNameOnly) {
  testing::AddPlainPage(document_, "a.jpg", {600, 450});
  LoadResult result = Load("a.xml", PolygonFile("a.jpg", "", kLive));
  ASSERT_TRUE(result.status.ok()) << result.status.reason();
  EXPECT_EQ(result.notes.at(0),
            "The file states no image size; the size of \"a.jpg\" (1200 x 900) was used.");
  EXPECT_EQ(result.page, 0) << "the regions go onto the first page of that name";
  EXPECT_EQ(RegionsOf(0).size(), 1u);
  EXPECT_TRUE(RegionsOf(2).empty());

  // A file of an image that is not open is read, and changes nothing.
  const std::string before = Describe(document_);
  result = Load("c.xml", PolygonFile("c.jpg", "", kLive));
  ASSERT_TRUE(result.status.ok()) << result.status.reason();
  EXPECT_TRUE(result.wasRead);
  EXPECT_EQ(result.page, -1);
  EXPECT_EQ(result.imageName, "c.jpg");
  EXPECT_EQ(result.notes, std::vector<std::string>{"No regions drawn."});
  EXPECT_EQ(Describe(document_), before);
}

TEST_F(LoadRulesTest, TheNoteSaysWhatWasDrawnAndWhatWasLeftOut) {
  const std::string sizeA = "<imagesize><nrows>900</nrows><ncols>1200</ncols></imagesize>";
  const struct {
    const char* what;
    std::string bytes;
    std::string note;
  } cases[] = {
      {"one region", OwnFile("a.jpg", kSizeA, kTitle), "1 region drawn."},
      {"three regions", OwnFile("a.jpg", kSizeA, kTitle + kTitle + kTitle), "3 regions drawn."},
      {"no regions", OwnFile("a.jpg", kSizeA, ""), "No regions drawn."},
      {"own regions without points",
       OwnFile("a.jpg", kSizeA,
               kTitle + "<textRegion><regionCoordinate>5</regionCoordinate></textRegion>"
                        "<unknown><regionID>2</regionID></unknown>"),
       "1 region drawn; 2 left out: 2 without points."},
      {"every reason",
       PolygonFile("a.jpg", sizeA, kDeleted + kLive + kMaskOnly + kDeleted + kNoPolygon + kLive),
       "2 regions drawn; 4 left out: 2 marked deleted in the file, 1 with only a mask and no box, "
       "1 without points."},
      {"only deleted ones", PolygonFile("a.jpg", sizeA, kDeleted),
       "No regions drawn; 1 left out: 1 marked deleted in the file."},
      {"a file of an image that is not open", PolygonFile("c.jpg", sizeA, kLive + kDeleted),
       "No regions drawn; 1 left out: 1 marked deleted in the file."},
  };
  int n = 0;
  for (const auto& c : cases) {
    const LoadResult result = Load("f" + std::to_string(n++) + ".xml", c.bytes);
    ASSERT_TRUE(result.status.ok()) << c.what << ": " << result.status.reason();
    EXPECT_EQ(result.notes, std::vector<std::string>{c.note}) << c.what;
  }
}

TEST_F(LoadRulesTest, PolygonFilesOfTheCorpusWithoutASize) {
  const std::string corpus = testing::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no shared corpus beside this checkout";
  const struct {
    std::string file, image;
    cv::Size size;  // made up: the files state none
    size_t regions;
    std::string summary;
  } cases[] = {
      // No imagesize at all, bare CR line ends.
      {"LabelMe3dToolbox_example.xml", "p1010739.jpg", {860, 645}, 97, "97 regions drawn."},
      // An empty imagesize, and 53 deleted objects.
      {"facade-segmentation_orthographic04.xml",
       "orthographic04.jpg",
       {1430, 1310},
       83,
       "83 regions drawn; 53 left out: 53 marked deleted in the file."},
  };
  for (const auto& c : cases) {
    Document document;
    testing::AddPlainPage(document, c.image, c.size);
    const LoadResult result = LoadAnnotationFile(document, corpus + "/labelme/" + c.file);
    ASSERT_TRUE(result.status.ok()) << c.file << ": " << result.status.reason();
    EXPECT_EQ(result.notes,
              (std::vector<std::string>{"The file states no image size; the size of \"" +
                                            c.image + "\" (" + std::to_string(c.size.width) + " x " +
                                            std::to_string(c.size.height) + ") was used.",
                                        c.summary}))
        << c.file;
    EXPECT_EQ(document.page(0).regions.size(), c.regions) << c.file;
    EXPECT_EQ(testing::CanvasAnnotationOf(document).regions.size(), c.regions) << c.file;
    EXPECT_EQ(document.page(0).file.format, "polygon") << c.file;
  }
}

TEST_F(LoadRulesTest, AFileIsLoadedOnce) {
  const std::string path = dir_.WriteBytes("a.xml", OwnFile("a.jpg", kSizeA, kTitle));
  ASSERT_TRUE(Load(path).status.ok());
  const std::string once = Describe(document_);

  // The same file, by its name or by another way to it.
  const std::string link = dir_.File("link.xml");
  std::filesystem::create_symlink(path, link);
  std::filesystem::create_directory(dir_.File("sub"));
  for (const std::string& again :
       {path, dir_.path() + "/./a.xml", dir_.path() + "/sub/../a.xml", link}) {
    const LoadResult result = Load(again);
    EXPECT_TRUE(result.alreadyLoaded) << again;
    EXPECT_TRUE(result.status.ok()) << again;
    EXPECT_FALSE(result.wasRead) << again;
    EXPECT_EQ(Describe(document_), once) << again;
  }

  // A copy is another file. Once its load and the first are undone, or the
  // pages are opened anew, the first one loads anew.
  const std::string copy = dir_.File("copy.xml");
  std::filesystem::copy_file(path, copy);
  ASSERT_TRUE(Load(copy).wasRead);
  EXPECT_EQ(Canvas().regions.size(), 2u);
  EXPECT_EQ(document_.page(0).loadedFiles.size(), 2u);
  EXPECT_EQ(document_.page(0).file.path, path) << "the page keeps the file it was read from";
  EXPECT_TRUE(Load(copy).alreadyLoaded);
  ASSERT_TRUE(document_.Undo());
  ASSERT_TRUE(document_.Undo());
  EXPECT_TRUE(document_.page(0).loadedFiles.empty());
  EXPECT_TRUE(document_.page(0).file.empty());
  LoadResult anew = Load(path);
  EXPECT_FALSE(anew.alreadyLoaded);
  EXPECT_EQ(Canvas().regions.size(), 1u);
  Reopen();
  anew = Load(path);
  EXPECT_FALSE(anew.alreadyLoaded);
  EXPECT_EQ(Canvas().regions.size(), 1u);

  // A file that failed was not loaded: mended, it loads.
  const std::string mended =
      dir_.WriteBytes("b.xml", OwnFile("b.jpg", "",
                                       "<textRegion><regionCoordinate>x</regionCoordinate>"
                                       "</textRegion>"));
  EXPECT_FALSE(Load(mended).wasRead);
  dir_.WriteBytes("b.xml", OwnFile("b.jpg", "", kTitle));
  EXPECT_TRUE(Load(mended).wasRead);
  EXPECT_EQ(Canvas().regions.size(), 2u);
}

// A load changes only the document; the main dialog then ends the marking
// state of a file that was read (ForgetMark), and keeps it after a failure,
// which changed nothing.
TEST_F(LoadRulesTest, TheClicksStartAfreshAfterALoad) {
  testing::ScriptedChooser chooser;
  testing::AnsweringRetypeQuestion retype;
  testing::RecordingWindow window;
  RegionMarker marker(document_, chooser, retype, window);
  const auto load = [&](const std::string& name, const std::string& bytes) {
    const LoadResult result = Load(name, bytes);
    if (result.wasRead) marker.ForgetMark();
    return result;
  };
  ASSERT_TRUE(load("a.xml", OwnFile("a.jpg", kSizeA, kTitle)).status.ok());

  marker.OnMouse(kLeftButtonDown, 100, 100);  // inside the title
  ASSERT_EQ(marker.state(), kSelected);
  ASSERT_TRUE(load("b.xml", OwnFile("b.jpg", "", kTitle)).status.ok());
  EXPECT_EQ(marker.state(), kIdle);
  EXPECT_FALSE(marker.selection().valid());
  EXPECT_TRUE(marker.SelectedBoxOnSurface().empty());

  marker.OnMouse(kRightButtonDown, 400, 300);
  ASSERT_EQ(marker.state(), kNewRegionPending);
  // A failed load changes nothing, the pending corner included.
  EXPECT_FALSE(load("bad.xml", "words").status.ok());
  EXPECT_EQ(marker.state(), kNewRegionPending);
  EXPECT_EQ(marker.firstCorner(), cv::Point(400, 300));
  const LoadResult notOpen = load("c.xml", OwnFile("c.jpg", kSizeA, kTitle));
  ASSERT_TRUE(notOpen.status.ok());
  EXPECT_EQ(notOpen.page, -1);
  EXPECT_EQ(marker.state(), kIdle);
  EXPECT_EQ(marker.firstCorner(), cv::Point(-1, -1));

  // The next right click is a first corner again, not the end of a box.
  marker.OnMouse(kRightButtonDown, 450, 350);
  EXPECT_EQ(marker.state(), kNewRegionPending);
  EXPECT_EQ(marker.firstCorner(), cv::Point(450, 350));
  EXPECT_EQ(chooser.calls, 0) << "no type was asked for";
  EXPECT_EQ(Canvas().regions.size(), 2u);
}

}  // namespace
}  // namespace veld
