// The document's edits and their history, page by page in image pixels, and
// the commands that open pages, load annotation files onto them and save them.
#include "model/document.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/load_annotations.h"
#include "commands/open_image.h"
#include "commands/save_command.h"
#include "formats/format_table.h"
#include "support/document_views.h"
#include "support/regions.h"
#include "support/temp_dir.h"
#include "views/canvas_view.h"

namespace veld {
namespace {

using testing::AddPlainPages;
using testing::CanvasAnnotationOf;
using testing::Corners;
using testing::MakePage;
using testing::TempDir;
using Points = std::vector<cv::Point>;

// What a change or its undo must leave the same: each region's type, id and
// points, in order.
std::string Describe(const std::vector<Region>& regions) {
  std::string text;
  for (const Region& r : regions) {
    text += "[" + r.regionID + " " + r.regionType;
    for (const cv::Point& p : r.regionPoints) {
      text += " " + std::to_string(p.x) + "," + std::to_string(p.y);
    }
    text += "]";
  }
  return text;
}

// Every page: its name, its regions, its file, the files loaded onto it and
// whether it has changed since it was last saved or loaded.
std::string Describe(const Document& document) {
  std::string text;
  for (int i = 0; i < document.pageCount(); ++i) {
    const Page& page = document.page(i);
    text += page.image.name + Describe(page.regions) + " file=" + page.file.path + "(" +
            page.file.format + ") loaded=";
    for (const std::string& file : page.loadedFiles) text += file + ",";
    text += document.changed(i) ? " changed;" : " saved;";
  }
  return text;
}

void ExpectIdsArePositions(const Document& document, const std::string& what) {
  for (const Page& page : document.pages()) {
    for (size_t i = 0; i < page.regions.size(); ++i) {
      EXPECT_EQ(page.regions[i].regionID, std::to_string(i)) << what;
    }
  }
}

// Two pages, "a.jpg" (1200 x 900) and "b.jpg" (800 x 1000), without regions.
void AddTwoPages(Document& document) {
  AddPlainPages(document, {{"a.jpg", cv::Size(1200, 900)}, {"b.jpg", cv::Size(800, 1000)}});
}

// The two regions of "/files/a.xml" on the first page, as a load puts them.
void LoadTwoOnFirst(Document& document) {
  document.LoadRegions(0,
                       {Region{"paragraph", "0", Corners(20, 22, 200, 225)},
                        Region{"title", "1", Corners(400, 112, 800, 337)}},
                       AnnotationFile{"/files/a.xml", "veld"}, "/files/a.xml");
}

// Every sequence of edits is undone to its start and redone to its end; after
// each step the document must be exactly what it was at that point: the
// regions, the pages' files, the files loaded and what is unsaved.
TEST(DocumentEdits, EverySequenceUndoesToItsStartAndRedoesToItsEnd) {
  using Edit = std::function<void(Document&)>;
  const Edit loadOnFirst = LoadTwoOnFirst;
  const Edit add = [](Document& d) {
    d.AddRegion(1, Region{"table", "", Corners(66, 250, 400, 750)});
  };
  const Edit addOnFirst = [](Document& d) {
    d.AddRegion(0, Region{"chart", "", Corners(840, 450, 1160, 855)});
  };
  const Edit remark = [](Document& d) {
    d.ChangeRegion(0, 0, Region{"caption", "", Corners(40, 45, 180, 135)});
  };
  const Edit retype = [](Document& d) { d.RetypeRegion(0, 1, "maths"); };
  const Edit eraseFirst = [](Document& d) { d.EraseRegion(0, 0); };
  const Edit eraseLast = [](Document& d) {
    d.EraseRegion(0, static_cast<int>(d.page(0).regions.size()) - 1);
  };
  const Edit loadOnSecond = [](Document& d) {
    d.LoadRegions(1, {Region{"music", "0", Corners(40, 75, 173, 325)}},
                  AnnotationFile{"/files/b.xml", "veld"}, "/files/b.xml");
  };
  const Edit loadMoreOnFirst = [](Document& d) {
    d.LoadRegions(0, {Region{"chem", "0", Corners(60, 60, 260, 260)}},
                  AnnotationFile{"/files/more.xml", "page"}, "/files/more.xml");
  };
  const Edit pasteOnSecond = [](Document& d) {
    d.AddRegions(1, {Region{"paragraph", "", Corners(20, 22, 200, 225)},
                     Region{"title", "", Corners(400, 112, 800, 337)}});
  };
  const Edit moveBothOnFirst = [](Document& d) {
    d.ChangeRegions(0, {1, 0},
                    {Region{"title", "", Corners(410, 122, 810, 347)},
                     Region{"paragraph", "", Corners(30, 32, 210, 235)}});
  };
  const Edit eraseOuterThreeOnFirst = [](Document& d) { d.EraseRegions(0, {2, 0, 3}); };
  // Each sequence starts with the first page's file loaded.
  const struct {
    const char* what;
    std::vector<Edit> edits;
  } sequences[] = {
      {"one addition", {add}},
      {"add, retype, delete", {add, retype, eraseFirst}},
      {"delete from the front twice", {eraseFirst, eraseFirst}},
      {"re-mark then retype the same region's neighbour", {remark, retype}},
      {"a load onto unsaved regions between edits", {addOnFirst, loadOnSecond, add, eraseLast}},
      {"a load onto a page that has changed", {add, loadOnSecond}},
      {"two loads, the second onto a page with a file", {loadOnSecond, loadMoreOnFirst}},
      {"delete everything and add again", {eraseLast, eraseLast, addOnFirst}},
      {"a paste of two between edits", {add, pasteOnSecond, eraseFirst, pasteOnSecond}},
      {"two moved at once, then retyped", {moveBothOnFirst, retype}},
      {"three of five erased at once, then one added",
       {addOnFirst, addOnFirst, addOnFirst, eraseOuterThreeOnFirst, addOnFirst}},
  };
  for (const auto& sequence : sequences) {
    Document document;
    AddTwoPages(document);
    std::vector<Edit> edits = {loadOnFirst};
    edits.insert(edits.end(), sequence.edits.begin(), sequence.edits.end());
    std::vector<std::string> states = {Describe(document)};
    for (const Edit& edit : edits) {
      const auto revision = document.revision();
      edit(document);
      EXPECT_GT(document.revision(), revision) << sequence.what;
      states.push_back(Describe(document));
      ExpectIdsArePositions(document, sequence.what);
    }
    ASSERT_EQ(document.UndoableSteps(), edits.size()) << sequence.what;
    const auto pagesRevision = document.pagesRevision();
    for (size_t i = edits.size(); i > 0; --i) {
      const auto revision = document.revision();
      ASSERT_TRUE(document.Undo()) << sequence.what;
      EXPECT_GT(document.revision(), revision) << sequence.what << ": a view must draw anew";
      EXPECT_EQ(Describe(document), states[i - 1]) << sequence.what << ", undo " << i;
      ExpectIdsArePositions(document, sequence.what);
    }
    EXPECT_FALSE(document.Undo()) << sequence.what << ": nothing before the start";
    EXPECT_FALSE(document.anyChanged()) << sequence.what;
    for (size_t i = 1; i <= edits.size(); ++i) {
      ASSERT_TRUE(document.Redo()) << sequence.what;
      EXPECT_EQ(Describe(document), states[i]) << sequence.what << ", redo " << i;
      ExpectIdsArePositions(document, sequence.what);
    }
    EXPECT_FALSE(document.Redo()) << sequence.what << ": nothing after the end";
    EXPECT_EQ(document.pagesRevision(), pagesRevision) << sequence.what << ": the pages stay";
  }
}

TEST(DocumentEdits, ANewChangeAfterAnUndoDropsTheStepsTakenBack) {
  Document document;
  AddTwoPages(document);
  LoadTwoOnFirst(document);
  document.AddRegion(1, Region{"table", "", Corners(66, 250, 400, 750)});
  document.AddRegion(0, Region{"chart", "", Corners(840, 450, 1160, 855)});
  ASSERT_TRUE(document.Undo());
  document.RetypeRegion(0, 0, "image");
  EXPECT_FALSE(document.CanRedo());
  EXPECT_EQ(Describe(document.page(0).regions),
            "[0 image 20,22 200,22 200,225 20,225][1 title 400,112 800,112 800,337 400,337]");
  EXPECT_EQ(Describe(document.page(1).regions), "[0 table 66,250 400,250 400,750 66,750]");
}

// An edit of a page or a position that holds no region, and a change that
// changes nothing, do nothing and are no step.
TEST(DocumentEdits, EditsThatFitNoRegionOrChangeNothingAreNoStep) {
  const struct {
    const char* what;
    std::function<void(Document&)> edit;
  } rows[] = {
      {"an addition to no page",
       [](Document& d) {
         d.AddRegion(2, Region{"table", "", Corners(1, 1, 9, 9)});
       }},
      {"an addition before the first page",
       [](Document& d) {
         d.AddRegion(-1, Region{"table", "", Corners(1, 1, 9, 9)});
       }},
      {"a change past the last region",
       [](Document& d) {
         d.ChangeRegion(0, 2, Region{"table", "", Corners(1, 1, 9, 9)});
       }},
      {"a change on a page without regions",
       [](Document& d) {
         d.ChangeRegion(1, 0, Region{"table", "", Corners(1, 1, 9, 9)});
       }},
      {"a change to the same type and points",
       [](Document& d) {
         d.ChangeRegion(0, 1, Region{"title", "7", Corners(400, 112, 800, 337)});
       }},
      {"a retype to its own type", [](Document& d) { d.RetypeRegion(0, 0, "paragraph"); }},
      {"a retype of no region", [](Document& d) { d.RetypeRegion(0, -1, "maths"); }},
      {"an erase of no region", [](Document& d) { d.EraseRegion(1, 0); }},
      {"an erase on no page", [](Document& d) { d.EraseRegion(5, 0); }},
      {"a paste of nothing", [](Document& d) { d.AddRegions(1, {}); }},
      {"a change of several, one past the last region",
       [](Document& d) {
         d.ChangeRegions(0, {0, 2},
                         {Region{"table", "", Corners(1, 1, 9, 9)},
                          Region{"table", "", Corners(1, 1, 9, 9)}});
       }},
      {"a change of several naming one twice",
       [](Document& d) {
         d.ChangeRegions(0, {0, 0},
                         {Region{"table", "", Corners(1, 1, 9, 9)},
                          Region{"table", "", Corners(2, 2, 9, 9)}});
       }},
      {"a change of several with fewer regions than places",
       [](Document& d) { d.ChangeRegions(0, {0, 1}, {Region{"table", "", Corners(1, 1, 9, 9)}}); }},
      {"a change of several to what they are",
       [](Document& d) {
         d.ChangeRegions(0, {1}, {Region{"title", "", Corners(400, 112, 800, 337)}});
       }},
      {"an erase of several, one of no region", [](Document& d) { d.EraseRegions(0, {0, 2}); }},
      {"an erase of several naming one twice", [](Document& d) { d.EraseRegions(0, {1, 1}); }},
      {"an erase of none", [](Document& d) { d.EraseRegions(0, {}); }},
      {"a paste onto no page",
       [](Document& d) { d.AddRegions(2, {Region{"table", "", Corners(1, 1, 9, 9)}}); }},
      {"a load onto no page",
       [](Document& d) {
         d.LoadRegions(2, {Region{"music", "0", Corners(1, 1, 9, 9)}},
                       AnnotationFile{"/files/c.xml", "veld"}, "/files/c.xml");
       }},
  };
  for (const auto& row : rows) {
    Document document;
    AddTwoPages(document);
    LoadTwoOnFirst(document);
    const std::string before = Describe(document);
    row.edit(document);
    EXPECT_EQ(Describe(document), before) << row.what;
    EXPECT_EQ(document.UndoableSteps(), 1u) << row.what << ": only the load";
  }
}

// "Changed" holds exactly when a page's regions differ from what was last
// saved or loaded, however they came to differ or to be the same again.
TEST(DocumentEdits, ChangedMeansThePagesRegionsDifferFromTheSavedOnes) {
  Document document;
  AddTwoPages(document);
  EXPECT_FALSE(document.anyChanged()) << "pages opened without regions";
  LoadTwoOnFirst(document);
  EXPECT_FALSE(document.anyChanged()) << "a load onto a saved page: the file holds it";
  document.AddRegion(1, Region{"table", "", Corners(66, 250, 400, 750)});
  EXPECT_TRUE(document.changed(1));
  EXPECT_FALSE(document.changed(0)) << "each page on its own";
  document.EraseRegion(1, 0);
  EXPECT_FALSE(document.anyChanged()) << "added and deleted again: the same regions";
  document.RetypeRegion(0, 0, "caption");
  EXPECT_TRUE(document.changed(0));
  document.RetypeRegion(0, 0, "paragraph");
  EXPECT_FALSE(document.changed(0)) << "its type back: the regions as loaded";
  EXPECT_EQ(document.UndoableSteps(), 5u);

  // A load onto a changed page leaves it changed...
  document.RetypeRegion(0, 1, "caption");
  document.LoadRegions(0, {Region{"music", "0", Corners(30, 30, 130, 130)}},
                       AnnotationFile{"/files/more.xml", "veld"}, "/files/more.xml");
  EXPECT_TRUE(document.changed(0));
  EXPECT_EQ(document.page(0).file.path, "/files/a.xml") << "the page keeps its file";
  // ...and onto a saved one leaves it saved; its undo gives back the page as
  // it was, saved as it was.
  document.LoadRegions(1, {Region{"chem", "0", Corners(30, 30, 130, 130)}},
                       AnnotationFile{"/files/b.xml", "veld"}, "/files/b.xml");
  EXPECT_FALSE(document.changed(1));
  EXPECT_EQ(document.page(1).file.path, "/files/b.xml");
  ASSERT_TRUE(document.Undo());
  EXPECT_TRUE(document.page(1).regions.empty());
  EXPECT_FALSE(document.changed(1));
  EXPECT_TRUE(document.page(1).file.empty());
  EXPECT_TRUE(document.page(1).loadedFiles.empty());

  // A save makes what the page holds the saved regions, also for what undo
  // and redo reach afterwards.
  document.MarkSaved(0, AnnotationFile{"/files/saved.xml", "veld"});
  EXPECT_FALSE(document.anyChanged());
  EXPECT_EQ(document.page(0).file.path, "/files/saved.xml");
  ASSERT_TRUE(document.Undo());  // the second load onto the first page
  EXPECT_TRUE(document.changed(0)) << "the saved file holds the loaded region";
  ASSERT_TRUE(document.Redo());
  EXPECT_FALSE(document.changed(0));
}

// A second file loaded onto a saved page that has regions: the page's file
// holds only the first one's, so the page has changed.
TEST(DocumentEdits, ASecondFileOntoAPageWithRegionsLeavesItChanged) {
  Document document;
  AddTwoPages(document);
  LoadTwoOnFirst(document);
  ASSERT_FALSE(document.changed(0));
  document.LoadRegions(0, {Region{"music", "0", Corners(30, 30, 130, 130)}},
                       AnnotationFile{"/files/more.xml", "veld"}, "/files/more.xml");
  EXPECT_TRUE(document.changed(0));
  EXPECT_EQ(document.page(0).file.path, "/files/a.xml") << "a save in place goes there";
  ASSERT_TRUE(document.Undo());
  EXPECT_FALSE(document.changed(0));
}

// A page saved right after a load holds the loaded regions in its file: the
// load undone then leaves the page differing from what was saved last.
TEST(DocumentEdits, ALoadUndoneAfterASaveIsUnsaved) {
  Document document;
  AddTwoPages(document);
  document.LoadRegions(1, {Region{"music", "0", Corners(40, 75, 173, 325)}},
                       AnnotationFile{"/files/b.xml", "veld"}, "/files/b.xml");
  document.MarkSaved(1, AnnotationFile{"/files/b as page.xml", "page"});  // a save as
  ASSERT_FALSE(document.changed(1));
  ASSERT_TRUE(document.Undo());
  EXPECT_TRUE(document.page(1).regions.empty());
  EXPECT_TRUE(document.changed(1)) << "the file saved last holds the music region";
  ASSERT_TRUE(document.Redo());
  EXPECT_FALSE(document.changed(1)) << "the regions of the save again";
}

// A region keeps its points in its page's pixels through retypes, changes
// of its neighbours and their undo, and where in a page-content file it was
// read from through a re-mark and a deletion undone.
TEST(DocumentEdits, ARegionKeepsItsImagePointsAndItsPlaceInTheFileItCameFrom) {
  Document document;
  AddTwoPages(document);
  auto source = std::make_shared<PageSource>();
  source->file = std::make_shared<const std::string>("/files/a.xml");
  source->element = 3;
  Region read{"paragraph", "0", Corners(21, 21, 201, 201)};
  read.pageSource = source;
  document.LoadRegions(0, {read, Region{"title", "1", Corners(400, 112, 800, 337)}},
                       AnnotationFile{"/files/a.xml", "page"}, "/files/a.xml");
  document.RetypeRegion(0, 0, "title");
  document.ChangeRegion(0, 1, Region{"table", "", Corners(600, 100, 1000, 300)});
  ASSERT_TRUE(document.Undo());
  ASSERT_TRUE(document.Undo());
  ASSERT_TRUE(document.Redo());
  const Region& retyped = document.page(0).regions.at(0);
  EXPECT_EQ(retyped.regionType, "title");
  EXPECT_EQ(retyped.regionPoints, Corners(21, 21, 201, 201)) << "the points it was read with";
  EXPECT_EQ(retyped.pageSource, source);

  document.ChangeRegion(0, 0, Region{"caption", "9", Corners(30, 30, 90, 90)});
  EXPECT_EQ(document.page(0).regions[0].regionID, "0") << "a change keeps the id";
  EXPECT_EQ(document.page(0).regions[0].pageSource, source) << "and the place in its file";
  document.EraseRegion(0, 0);
  EXPECT_EQ(document.page(0).regions.at(0).regionID, "0") << "the one behind moved up";
  ASSERT_TRUE(document.Undo());
  EXPECT_EQ(document.page(0).regions.at(0).pageSource, source);
  EXPECT_EQ(document.page(0).regions[0].regionPoints, Corners(30, 30, 90, 90));
}

// Clear closes every page: nothing is left of the pages, their regions,
// their files or the history, and nothing is unsaved.
TEST(DocumentEdits, ClearClosesThePagesWithTheirRegionsFilesAndHistory) {
  Document document;
  AddTwoPages(document);
  LoadTwoOnFirst(document);
  document.AddRegion(1, Region{"table", "", Corners(66, 250, 400, 750)});
  ASSERT_TRUE(document.anyChanged());
  const auto pagesRevision = document.pagesRevision();
  document.Clear();
  EXPECT_TRUE(document.empty());
  EXPECT_EQ(document.regionCount(), 0u);
  EXPECT_FALSE(document.CanUndo());
  EXPECT_FALSE(document.CanRedo());
  EXPECT_FALSE(document.anyChanged());
  EXPECT_GT(document.pagesRevision(), pagesRevision) << "a tiling of the pages is gone";
  EXPECT_TRUE(testing::GridOf(document).canvas.empty());
  EXPECT_EQ(document.FindPage("a.jpg"), -1);
  // Opened again, a page starts without the regions of before.
  testing::AddPlainPage(document, "a.jpg", cv::Size(1200, 900));
  EXPECT_TRUE(document.page(0).regions.empty());
  EXPECT_TRUE(document.page(0).file.empty());
  EXPECT_TRUE(document.page(0).loadedFiles.empty());
  EXPECT_FALSE(document.Undo());
}

// The commands over real files, in image pixels, without a display: the
// first page opened, the region of its file loaded and one marked on the
// canvas; then each row's command.
class DocumentCommands : public ::testing::Test {
 protected:
  DocumentCommands() {
    a_ = dir_.WriteImage("a.png", MakePage(1200, 900, cv::Scalar(0, 0, 200)));
    b_ = dir_.WriteImage("b.png", MakePage(800, 1000, cv::Scalar(200, 0, 0)));
    file_ = dir_.File("a.xml");
    const ImageAnnotation inFile{
        "a.png", {Region{"paragraph", "0", Corners(20, 22, 200, 225)}}, "900", "1200"};
    const Status written = FormatById("veld")->write(inFile, file_, FormatOptions());
    if (!written.ok()) ADD_FAILURE() << written.reason();
  }

  // Opens a.png, loads a.xml onto it and marks a box on the canvas of that
  // one page, as the marker adds it.
  void OpenLoadAndMark() {
    ASSERT_EQ(OpenPageImage(document_, a_).page, 0);
    ASSERT_TRUE(LoadAnnotationFile(document_, file_).status.ok());
    Region marked = CanvasBoxOnPage(Corners(300, 400, 450, 600), 0, 1, cv::Size(1200, 900));
    marked.regionType = "table";
    document_.AddRegion(0, marked);
  }

  TempDir dir_;
  std::string a_, b_, file_;
  Document document_;
};

TEST_F(DocumentCommands, OpeningPagesKeepsEveryRegionInImagePixels) {
  // The loaded region as the file states it; the marked one converted once,
  // when it was marked: 300 * 1200 / 600 = 600, 400 * 900 / 800 = 450.
  const std::string regionsOfA =
      "[0 paragraph 20,22 200,22 200,225 20,225][1 table 600,450 900,450 900,675 600,675]";
  const struct {
    const char* what;
    std::function<std::string()> path;  // of the image to open
    bool ok;
    int page;
    bool alreadyOpen;
    std::vector<std::string> pages;
    std::string regionsOfFirst;
    size_t steps;
  } rows[] = {
      {"another image", [&] { return b_; }, true, 1, false, {"a.png", "b.png"}, regionsOfA, 2},
      {"the same image again", [&] { return a_; }, true, 0, true, {"a.png"}, regionsOfA, 2},
      {"the same image by another spelling",
       [&] { return dir_.path() + "/./a.png"; },
       true,
       0,
       true,
       {"a.png"},
       regionsOfA,
       2},
      {"a missing file",
       [&] { return dir_.File("missing.png"); },
       false,
       -1,
       false,
       {"a.png"},
       regionsOfA,
       2},
  };
  for (const auto& row : rows) {
    document_ = Document();
    OpenLoadAndMark();
    if (HasFatalFailure()) return;
    ASSERT_EQ(Describe(document_.page(0).regions), regionsOfA) << row.what;
    const std::string before = Describe(document_);
    const auto revision = document_.revision();
    const auto pagesRevision = document_.pagesRevision();
    const cv::Mat pixels = document_.page(0).image.pixels;

    const OpenedImage opened = OpenPageImage(document_, row.path());

    EXPECT_EQ(opened.status.ok(), row.ok) << row.what;
    EXPECT_EQ(opened.status.reason().empty(), row.ok) << row.what;
    EXPECT_EQ(opened.page, row.page) << row.what;
    EXPECT_EQ(opened.alreadyOpen, row.alreadyOpen) << row.what;
    std::vector<std::string> names;
    for (const Page& page : document_.pages()) names.push_back(page.image.name);
    EXPECT_EQ(names, row.pages) << row.what;
    EXPECT_EQ(Describe(document_.page(0).regions), row.regionsOfFirst) << row.what;
    EXPECT_EQ(document_.UndoableSteps(), row.steps) << row.what << ": an open is no step";
    EXPECT_EQ(document_.page(0).image.pixels.data, pixels.data) << row.what << ": not read again";
    if (document_.pageCount() == 1) {
      EXPECT_EQ(Describe(document_), before) << row.what << ": nothing changed";
      EXPECT_EQ(document_.pagesRevision(), pagesRevision) << row.what;
      EXPECT_EQ(document_.revision(), revision) << row.what;
    } else {
      EXPECT_TRUE(document_.page(1).regions.empty()) << row.what;
      EXPECT_EQ(document_.page(1).image.size(), cv::Size(800, 1000)) << row.what;
      EXPECT_FALSE(document_.changed(1)) << row.what;
      EXPECT_TRUE(document_.changed(0)) << row.what << ": the mark is still unsaved";
      // On the canvas of two pages the regions are drawn from their image
      // points: the marked box no longer where it was marked on one page.
      EXPECT_EQ(CanvasAnnotationOf(document_).regions.at(1).regionPoints,
                Corners(300, 200, 450, 300))
          << row.what;
    }
  }
}

TEST_F(DocumentCommands, UndoAfterOpeningAnotherPageTakesBackTheLastEdit) {
  OpenLoadAndMark();
  ASSERT_EQ(OpenPageImage(document_, b_).page, 1);
  // A load that fails is no step either.
  EXPECT_FALSE(LoadAnnotationFile(document_, dir_.File("missing.xml")).status.ok());
  EXPECT_EQ(document_.UndoableSteps(), 2u);
  ASSERT_TRUE(document_.Undo()) << "the history goes on over the new tiling";
  EXPECT_EQ(Describe(document_.page(0).regions), "[0 paragraph 20,22 200,22 200,225 20,225]");
  EXPECT_FALSE(document_.anyChanged()) << "back to the file's regions";
  ASSERT_TRUE(document_.Undo());
  EXPECT_TRUE(document_.page(0).regions.empty()) << "the load taken back";
  EXPECT_TRUE(document_.page(0).loadedFiles.empty());
  EXPECT_FALSE(document_.Undo());
  EXPECT_EQ(document_.pageCount(), 2) << "undo takes back no open";
  ASSERT_TRUE(document_.Redo());
  ASSERT_TRUE(document_.Redo());
  EXPECT_EQ(document_.page(0).regions.size(), 2u);
  EXPECT_TRUE(document_.page(1).regions.empty());
}

// A save in place writes every changed page and only those; after the
// pages are saved there is nothing left to write.
TEST_F(DocumentCommands, PlanSaveInPlaceHoldsExactlyTheChangedPages) {
  ASSERT_EQ(OpenPageImage(document_, a_).page, 0);
  ASSERT_TRUE(LoadAnnotationFile(document_, file_).status.ok());
  ASSERT_EQ(OpenPageImage(document_, b_).page, 1);
  EXPECT_TRUE(PlanSaveInPlace(document_).empty()) << "nothing changed since the load";

  document_.AddRegion(1, Region{"table", "", Corners(10, 20, 300, 400)});
  std::vector<SaveInPlace> plan = PlanSaveInPlace(document_);
  ASSERT_EQ(plan.size(), 1u) << "the changed page only";
  EXPECT_EQ(plan[0].page, 1);
  EXPECT_TRUE(plan[0].ask()) << "a page never saved asks where";
  EXPECT_EQ(plan[0].path, dir_.File("b.xml"));

  document_.RetypeRegion(0, 0, "caption");
  plan = PlanSaveInPlace(document_);
  ASSERT_EQ(plan.size(), 2u);
  EXPECT_EQ(plan[0].page, 0);
  EXPECT_EQ(plan[0].path, file_) << "back into the file it was loaded from";
  ASSERT_FALSE(plan[0].ask());
  EXPECT_STREQ(plan[0].format->id, "veld");
  EXPECT_EQ(plan[1].page, 1);

  const std::string other = dir_.File("saved b.xml");
  ASSERT_TRUE(SavePage(document_, 0, plan[0].path, *plan[0].format).ok());
  ASSERT_TRUE(SavePage(document_, 1, other, *FormatById("veld")).ok());
  EXPECT_TRUE(PlanSaveInPlace(document_).empty()) << "both saved";
  EXPECT_EQ(document_.page(1).file.path, other);

  // The files hold the pages: loaded anew onto the same images, they give
  // back the same regions.
  Document reopened;
  ASSERT_EQ(OpenPageImage(reopened, a_).page, 0);
  ASSERT_EQ(OpenPageImage(reopened, b_).page, 1);
  ASSERT_TRUE(LoadAnnotationFile(reopened, file_).status.ok());
  ASSERT_TRUE(LoadAnnotationFile(reopened, other).status.ok());
  for (int page : {0, 1}) {
    EXPECT_EQ(Describe(reopened.page(page).regions), Describe(document_.page(page).regions))
        << "page " << page;
  }

  // A change after the save is planned again, into the file saved last.
  document_.EraseRegion(1, 0);
  plan = PlanSaveInPlace(document_);
  ASSERT_EQ(plan.size(), 1u);
  EXPECT_EQ(plan[0].page, 1);
  EXPECT_EQ(plan[0].path, other);
  EXPECT_FALSE(plan[0].ask());
}

}  // namespace
}  // namespace veld
