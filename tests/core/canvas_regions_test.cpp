#include "workspace/canvas_regions.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "views/split_regions.h"
#include "views/tiling.h"

namespace veld {
namespace {

using Points = std::vector<cv::Point>;

Points Corners(int left, int top, int right, int bottom) {
  return {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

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

std::string Describe(const std::vector<ImageAnnotation>& annotations) {
  std::string text;
  for (const ImageAnnotation& a : annotations) text += a.imageName + Describe(a.regions) + ";";
  return text;
}

// Two pages, one column of two 600 x 400 cells, and two regions marked on
// the first.
class CanvasRegionsTest : public ::testing::Test {
 protected:
  CanvasRegionsTest() {
    ws_.imageGrid = AppendImage({}, {}, testing::MakePage(1200, 900, cv::Scalar(0, 0, 200)), "a.jpg");
    ws_.imageGrid = AppendImage(ws_.imageGrid.images, ws_.imageGrid.imageNames,
                                testing::MakePage(800, 1000, cv::Scalar(200, 0, 0)), "b.jpg");
    ws_.canvasAnnotation.regions = {Region{"paragraph", "0", Corners(10, 10, 100, 100)},
                                    Region{"title", "1", Corners(200, 50, 400, 150)}};
    ws_.annotations = SplitRegionsByImage(ws_.canvasAnnotation, ws_.imageGrid);
  }

  // A load as OpenXML makes it: the regions of a file replace the canvas's,
  // and the file is remembered.
  std::function<bool()> LoadOf(std::vector<Region> regions, const std::string& file) {
    return [=] {
      ws_.canvasAnnotation.regions = regions;
      ws_.annotations = SplitRegionsByImage(ws_.canvasAnnotation, ws_.imageGrid);
      ws_.loadedFiles.push_back(file);
      return true;
    };
  }

  void ExpectConsistent(const std::string& what) {
    const auto& regions = ws_.canvasAnnotation.regions;
    for (size_t i = 0; i < regions.size(); ++i) {
      EXPECT_EQ(regions[i].regionID, std::to_string(i)) << what;
    }
    EXPECT_EQ(Describe(ws_.annotations),
              Describe(SplitRegionsByImage(ws_.canvasAnnotation, ws_.imageGrid)))
        << what << ": the annotations are the split of the regions";
  }

  Workspace ws_;
};

// Every sequence of edits is undone to its start and redone to its end; after
// each step the workspace must be exactly what it was at that point.
TEST_F(CanvasRegionsTest, EverySequenceUndoesToItsStartAndRedoesToItsEnd) {
  using Edit = std::function<void(CanvasRegions&)>;
  const Edit add = [](CanvasRegions& r) { r.Add("table", Corners(50, 500, 300, 700)); };
  const Edit addOnFirst = [](CanvasRegions& r) { r.Add("chart", Corners(420, 200, 580, 380)); };
  const Edit remark = [](CanvasRegions& r) { r.Remark(0, "caption", Corners(20, 20, 90, 60)); };
  const Edit retype = [](CanvasRegions& r) { r.Retype(1, "maths"); };
  const Edit eraseFirst = [](CanvasRegions& r) { r.Erase(0); };
  const Edit eraseLast = [&](CanvasRegions& r) {
    r.Erase(static_cast<int>(ws_.canvasAnnotation.regions.size()) - 1);
  };
  const Edit load = [&](CanvasRegions& r) {
    r.Load(LoadOf({Region{"music", "0", Corners(30, 430, 130, 530)}}, "/files/b.xml"));
  };
  // A load onto saved regions makes the file's regions the saved ones: the
  // start then differs from them.
  const struct {
    const char* what;
    std::vector<Edit> edits;
    bool startIsSaved;
  } sequences[] = {
      {"one addition", {add}, true},
      {"add, retype, delete", {add, retype, eraseFirst}, true},
      {"delete from the front twice", {eraseFirst, eraseFirst}, true},
      {"re-mark then retype the same region's neighbour", {remark, retype}, true},
      {"a load onto unsaved regions between edits", {add, load, addOnFirst, eraseLast}, true},
      {"two loads", {load, load}, false},
      {"delete everything and add again", {eraseLast, eraseLast, add}, true},
  };
  const Workspace start = ws_;
  for (const auto& sequence : sequences) {
    ws_ = start;  // the edits work on this fixture's workspace
    CanvasRegions here(ws_);
    std::vector<std::string> states = {Describe(ws_.canvasAnnotation.regions)};
    std::vector<std::vector<std::string>> files = {ws_.loadedFiles};
    for (const Edit& edit : sequence.edits) {
      edit(here);
      states.push_back(Describe(ws_.canvasAnnotation.regions));
      files.push_back(ws_.loadedFiles);
    }
    ASSERT_EQ(here.UndoableSteps(), sequence.edits.size()) << sequence.what;
    for (size_t i = sequence.edits.size(); i > 0; --i) {
      ws_.clickState = kSelected;
      ws_.firstCorner = {5, 5};
      ASSERT_TRUE(here.Undo()) << sequence.what;
      EXPECT_EQ(Describe(ws_.canvasAnnotation.regions), states[i - 1]) << sequence.what;
      EXPECT_EQ(ws_.loadedFiles, files[i - 1]) << sequence.what << ": an undone load is forgotten";
      EXPECT_EQ(ws_.clickState, kIdle) << sequence.what;
      EXPECT_EQ(ws_.firstCorner, cv::Point(-1, -1)) << sequence.what;
      EXPECT_TRUE(ws_.selectedRegion.IsNoRegion()) << sequence.what;
      ExpectConsistent(sequence.what);
    }
    EXPECT_FALSE(here.Undo()) << sequence.what << ": nothing before the start";
    EXPECT_EQ(ws_.unsavedChanges, !sequence.startIsSaved) << sequence.what;
    for (size_t i = 1; i <= sequence.edits.size(); ++i) {
      ASSERT_TRUE(here.Redo()) << sequence.what;
      EXPECT_EQ(Describe(ws_.canvasAnnotation.regions), states[i]) << sequence.what;
      EXPECT_EQ(ws_.loadedFiles, files[i]) << sequence.what;
      ExpectConsistent(sequence.what);
    }
    EXPECT_FALSE(here.Redo()) << sequence.what << ": nothing after the end";
  }
}

TEST_F(CanvasRegionsTest, ANewChangeAfterAnUndoDropsTheStepsTakenBack) {
  CanvasRegions regions(ws_);
  regions.Add("table", Corners(50, 500, 300, 700));
  regions.Add("chart", Corners(420, 200, 580, 380));
  ASSERT_TRUE(regions.Undo());
  regions.Retype(0, "image");
  EXPECT_FALSE(regions.CanRedo());
  EXPECT_EQ(Describe(ws_.canvasAnnotation.regions),
            "[0 image 10,10 100,10 100,100 10,100][1 title 200,50 400,50 400,150 200,150]"
            "[2 table 50,500 300,500 300,700 50,700]");
}

// "Unsaved" holds exactly when the regions differ from what was last saved
// or loaded, however they came to differ or to be the same again.
TEST_F(CanvasRegionsTest, UnsavedMeansTheRegionsDifferFromTheSavedOnes) {
  CanvasRegions regions(ws_);
  EXPECT_FALSE(ws_.unsavedChanges);
  regions.Add("table", Corners(50, 500, 300, 700));
  EXPECT_TRUE(ws_.unsavedChanges);
  regions.Erase(2);
  EXPECT_FALSE(ws_.unsavedChanges) << "added and deleted again: the same regions";
  regions.Retype(0, "paragraph");
  EXPECT_FALSE(ws_.unsavedChanges) << "its own type again is no change";
  EXPECT_EQ(regions.UndoableSteps(), 2u);
  regions.Retype(0, "caption");
  EXPECT_TRUE(ws_.unsavedChanges);
  // A load onto unsaved regions leaves them unsaved...
  regions.Load(LoadOf({Region{"music", "0", Corners(30, 430, 130, 530)}}, "/files/b.xml"));
  EXPECT_TRUE(ws_.unsavedChanges);
  // ...and onto saved ones makes the file's regions the saved ones.
  regions.StartHistory();
  regions.Load(LoadOf({Region{"chem", "0", Corners(30, 30, 130, 130)}}, "/files/a.xml"));
  EXPECT_FALSE(ws_.unsavedChanges);
  ASSERT_TRUE(regions.Undo());
  EXPECT_TRUE(ws_.unsavedChanges) << "the loaded regions are gone again";
  // A load that fails is no step.
  regions.Redo();
  regions.Load([] { return false; });
  EXPECT_EQ(regions.UndoableSteps(), 1u);
}

TEST_F(CanvasRegionsTest, ARetypeUndoneKeepsThePointsALoadReadItWith) {
  auto image = std::make_shared<LoadedImage>();
  image->imageIndex = 0;
  image->imageName = "a.jpg";
  image->statedWidth = 1200;
  image->statedHeight = 900;
  auto origin = std::make_shared<LoadedOrigin>();
  origin->image = image;
  origin->imagePoints = Corners(21, 21, 201, 201);  // as read
  origin->canvasPoints = Corners(10, 9, 100, 89);   // as drawn
  ws_.canvasAnnotation.regions[0] = Region{"paragraph", "0", origin->canvasPoints, origin};
  CanvasRegions regions(ws_);
  regions.Retype(0, "title");
  regions.Remark(1, "table", Corners(300, 50, 500, 150));
  ASSERT_TRUE(regions.Undo());
  ASSERT_TRUE(regions.Undo());
  ASSERT_TRUE(regions.Redo());
  ASSERT_EQ(ws_.annotations.at(0).regions.size(), 2u);
  EXPECT_EQ(ws_.annotations[0].regions[0].regionType, "title");
  EXPECT_EQ(ws_.annotations[0].regions[0].regionPoints, Corners(21, 21, 201, 201))
      << "saved with the points it was read with";
}

TEST_F(CanvasRegionsTest, AHistoryThatNoLongerFitsTheRegionsIsDropped) {
  CanvasRegions regions(ws_);
  regions.Erase(1);
  regions.Erase(0);  // none left, as after a reset
  ws_.canvasAnnotation.regions = {Region{"chart", "0", Corners(1, 1, 50, 50)}};
  EXPECT_FALSE(regions.Undo()) << "the steps belong to other regions";
  EXPECT_FALSE(regions.CanUndo());
  EXPECT_EQ(Describe(ws_.canvasAnnotation.regions), "[0 chart 1,1 50,1 50,50 1,50]");
  // The reset that the commands use starts a new history itself.
  regions.Add("table", Corners(50, 500, 300, 700));
  regions.Reset();
  EXPECT_TRUE(ws_.canvasAnnotation.regions.empty());
  EXPECT_FALSE(regions.CanUndo());
  EXPECT_FALSE(ws_.unsavedChanges);
}

}  // namespace
}  // namespace veld
