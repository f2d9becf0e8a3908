// A monkey at the mouse: thousands of seeded random presses and moves at
// random canvas points, keys (Escape, Delete, undo, redo), with random type
// choices (cancelled ones included), through the
// real RegionMarker on a grid of several images, mixed with opens of further
// images and with saves that are opened again. After every event the regions
// must be those of before, changed only as that one event may change them.
// Set VELD_MONKEY_SEED to try another seed; a failure names its seed.
#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/annotation_writer.h"
#include "commands/load_annotations.h"
#include "commands/save_command.h"
#include "formats/save_records.h"
#include "views/draw_regions.h"
#include "marking/region_marker.h"
#include "support/fakes.h"
#include "support/temp_dir.h"
#include "commands/open_image.h"
#include "views/split_regions.h"

namespace veld {
namespace {

using testing::ScriptedChooser;
using testing::TempDir;

constexpr int kEvents = 10000;
constexpr int kMove = 0;
// Not mouse events: the Escape key, Ctrl+Z, Ctrl+Y and the Delete key.
constexpr int kEscape = -100;
constexpr int kUndo = -101;
constexpr int kRedo = -102;
constexpr int kDelete = -103;

// Counts what is shown without keeping it: the monkey judges the regions,
// and copying ten thousand canvases would only cost time.
class CountingWindow : public ImageWindow {
 public:
  int shows = 0;
  Status Show(const std::string&, const cv::Mat& image) override {
    ++shows;
    return image.empty() ? Status::Error("an empty image") : Status::Ok();
  }
  void Close(const std::string&) override {}
};

std::string Describe(const std::vector<Region>& regions) {
  std::ostringstream out;
  for (const Region& r : regions) {
    out << "[" << r.regionID << " " << r.regionType;
    for (const cv::Point& p : r.regionPoints) out << " " << p.x << "," << p.y;
    out << "]";
  }
  return out.str();
}

bool SameRegion(const Region& a, const Region& b) {
  return a.regionType == b.regionType && a.regionPoints == b.regionPoints;
}

bool SameAnnotations(const std::vector<ImageAnnotation>& a, const std::vector<ImageAnnotation>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].imageName != b[i].imageName || a[i].imageWidth != b[i].imageWidth ||
        a[i].imageHeight != b[i].imageHeight || a[i].regions.size() != b[i].regions.size()) {
      return false;
    }
    for (size_t j = 0; j < a[i].regions.size(); ++j) {
      if (!SameRegion(a[i].regions[j], b[i].regions[j]) ||
          a[i].regions[j].regionID != b[i].regions[j].regionID) {
        return false;
      }
    }
  }
  return true;
}

// The box that two clicks mark on a canvas of `pages` pages, clipped to the
// page of the first; empty when they mark none.
std::vector<cv::Point> Box(cv::Point a, cv::Point b, int pages) {
  std::vector<cv::Point> corners;
  MarkBox(a, b, pages, &corners);
  return corners;
}

// What one mouse event did to the regions, judged from the outside.
enum class Change { kNone, kAdded, kDeleted, kRetyped, kRemarked, kImpossible };

Change Classify(const std::vector<Region>& before, const std::vector<Region>& after, int event,
                cv::Point at, cv::Point firstCorner, int pages, std::string* why) {
  if (after.size() == before.size() + 1) {
    for (size_t i = 0; i < before.size(); ++i) {
      if (!SameRegion(before[i], after[i])) {
        *why = "an addition changed region " + std::to_string(i);
        return Change::kImpossible;
      }
    }
    if (event != kRightButtonDown) *why = "a region appeared without a right click";
    else if (after.back().regionPoints.empty() ||
             after.back().regionPoints != Box(firstCorner, at, pages)) {
      *why = "the new box is not the clicks' box on the first click's page";
    }
    else return Change::kAdded;
    return Change::kImpossible;
  }
  if (after.size() + 1 == before.size()) {
    const int hit = FindRegionIndexAt(at.x, at.y, ImageAnnotation{"", before, "", ""});
    if (event != kRightButtonDown || hit < 0) {
      *why = "a region vanished without a right click on one";
      return Change::kImpossible;
    }
    for (size_t i = 0, j = 0; i < before.size(); ++i) {
      if (static_cast<int>(i) == hit) continue;
      if (!SameRegion(before[i], after[j++])) {
        *why = "a deletion took another region than the one clicked";
        return Change::kImpossible;
      }
    }
    return Change::kDeleted;
  }
  if (after.size() != before.size()) {
    *why = "the number of regions jumped";
    return Change::kImpossible;
  }
  std::vector<size_t> changed;
  for (size_t i = 0; i < before.size(); ++i) {
    if (!SameRegion(before[i], after[i])) changed.push_back(i);
  }
  if (changed.empty()) return Change::kNone;
  const Region& was = before[changed[0]];
  const Region& now = after[changed[0]];
  if (changed.size() > 1) {
    *why = "one event changed several regions";
  } else if (now.regionPoints == was.regionPoints && event == kMiddleButtonDown) {
    return Change::kRetyped;
  } else if (event == kLeftButtonDown && !now.regionPoints.empty() &&
             now.regionPoints == Box(firstCorner, at, pages)) {
    return Change::kRemarked;
  } else {
    *why = "a region changed in a way its event cannot change it";
  }
  return Change::kImpossible;
}

class MonkeyTest : public ::testing::Test {
 protected:
  MonkeyTest() : regions_(ws_), marker_(ws_, regions_, chooser_, window_) {
    const char* chosen = std::getenv("VELD_MONKEY_SEED");
    seed_ = chosen != nullptr ? std::strtoul(chosen, nullptr, 10) : 20261220u;
    // Distinct names and sizes, so that every file finds its one image.
    const cv::Size sizes[] = {{1240, 1754}, {800, 600}, {300, 400}, {1000, 1000}, {123, 457},
                              {2000, 700}};
    for (size_t i = 0; i < std::size(sizes); ++i) {
      pages_.push_back(dir_.WriteImage("page" + std::to_string(i) + ".jpg",
                                       testing::MakePage(sizes[i].width, sizes[i].height,
                                                         cv::Scalar(40 * i, 255 - 40 * i, 90))));
    }
  }

  void Open(const std::string& path) {
    ASSERT_TRUE(OpenImageIntoGrid(ws_, path).ok()) << path;
    regions_.Reset();
    undone_.clear();
    redone_.clear();
    opened_.push_back(path);
  }

  // What an undo or a redo must give back: the regions before each change
  // that is still made, and after each change taken back, in order.
  std::vector<std::vector<Region>> undone_, redone_;

  // Saves every image's file, as the save command does, then opens the same
  // images again and loads their files: every region must come back, on its
  // image, with its type.
  void SaveAndReopen() {
    const std::vector<std::string> images = opened_;
    PrepareSave(ws_);
    std::vector<size_t> counts;
    std::vector<std::vector<std::string>> types;
    std::vector<std::string> files;
    for (size_t k = 0; k < ws_.annotations.size(); ++k) {
      const std::string file = dir_.File("saved" + std::to_string(k) + ".xml");
      ASSERT_TRUE(WriteAnnotationXml(ToXmlAnnotation(ws_.annotations[k]), file).ok());
      files.push_back(file);
      counts.push_back(ws_.annotations[k].regions.size());
      types.emplace_back();
      for (const Region& r : ws_.annotations[k].regions) types.back().push_back(r.regionType);
    }
    regions_.Reset();
    opened_.clear();
    for (const std::string& image : images) Open(image);
    for (const std::string& file : files) {
      const LoadResult loaded = LoadAnnotationFile(ws_, file);
      ASSERT_TRUE(loaded.status.ok()) << loaded.status.reason();
    }
    const std::vector<ImageAnnotation> split = SplitRegionsByImage(ws_.canvasAnnotation, ws_.imageGrid);
    ASSERT_EQ(split.size(), counts.size());
    for (size_t k = 0; k < split.size(); ++k) {
      std::vector<std::string> back;
      for (const Region& r : split[k].regions) back.push_back(r.regionType);
      EXPECT_EQ(back, types[k]) << "image " << k << " after a save and a reload";
    }
    ExpectIdsArePositions();
  }

  void ExpectIdsArePositions() {
    const auto& regions = ws_.canvasAnnotation.regions;
    for (size_t i = 0; i < regions.size(); ++i) {
      ASSERT_EQ(regions[i].regionID, std::to_string(i)) << Describe(regions);
    }
  }

  unsigned seed_;
  TempDir dir_;
  std::vector<std::string> pages_;
  std::vector<std::string> opened_;
  Workspace ws_;
  ScriptedChooser chooser_;
  CountingWindow window_;
  CanvasRegions regions_;
  RegionMarker marker_;
};

TEST_F(MonkeyTest, TenThousandRandomEventsLoseAndInventNoRegion) {
  SCOPED_TRACE("seed " + std::to_string(seed_) + " (set VELD_MONKEY_SEED to repeat another)");
  std::mt19937 random(seed_);
  auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  Open(pages_[0]);
  Open(pages_[1]);
  Open(pages_[2]);
  int counts[6] = {};
  int undos = 0, redos = 0;
  cv::Point last(300, 400);
  for (int n = 0; n < kEvents; ++n) {
    SCOPED_TRACE("event " + std::to_string(n));
    // About one event in 200 opens a further image, one in 200 saves and
    // reopens: the regions then number tens, as on real pages.
    const int roll = uniform(0, 999);
    if (roll < 5 && opened_.size() < pages_.size()) {
      Open(pages_[opened_.size()]);
      ASSERT_TRUE(ws_.canvasAnnotation.regions.empty()) << "an open drops the regions";
      continue;
    }
    if (roll >= 5 && roll < 10) {
      SaveAndReopen();
      if (HasFatalFailure()) return;
      continue;
    }
    // Mostly presses; clicks a little outside the canvas too.
    // Now and then Escape, which must end a mark and change no region.
    const int kinds[] = {kLeftButtonDown, kRightButtonDown, kRightButtonDown, kMiddleButtonDown,
                         kMove, kLeftButtonDown, kRightButtonDown, kRightButtonDown,
                         kMiddleButtonDown, kMove, kEscape, kUndo, kRedo, kDelete};
    const int event = kinds[uniform(0, 13)];
    // Mostly near the last click, as a hand moves; now and then anywhere.
    const cv::Size canvas = ws_.imageGrid.canvas.size();
    const bool jump = uniform(0, 3) == 0;
    const cv::Point at = jump ? cv::Point(uniform(-10, canvas.width + 10),
                                          uniform(-10, canvas.height + 10))
                              : cv::Point(std::clamp(last.x + uniform(-40, 40), -10, canvas.width + 10),
                                          std::clamp(last.y + uniform(-40, 40), -10, canvas.height + 10));
    last = at;
    const int choice = uniform(0, 17);
    chooser_.script = {choice == 0 ? ScriptedChooser::kCancel : choice};

    const std::vector<Region> before = ws_.canvasAnnotation.regions;
    const cv::Point firstCorner = ws_.firstCorner;
    const std::size_t stepsBefore = regions_.UndoableSteps();
    const bool wasSelected = ws_.clickState == kSelected;
    const int selected = wasSelected ? std::stoi(ws_.selectedRegion.regionID) : -1;
    if (event == kUndo || event == kRedo) {
      auto& from = event == kUndo ? undone_ : redone_;
      auto& to = event == kUndo ? redone_ : undone_;
      const bool took = event == kUndo ? marker_.Undo() : marker_.Redo();
      ASSERT_EQ(took, !from.empty()) << "an undo or redo exactly when there is a step";
      if (took) {
        ++(event == kUndo ? undos : redos);
        ASSERT_EQ(Describe(ws_.canvasAnnotation.regions), Describe(from.back()))
            << (event == kUndo ? "undo" : "redo") << " gives back the regions of that step";
        to.push_back(before);
        from.pop_back();
        ASSERT_EQ(ws_.clickState, kIdle);
        ASSERT_TRUE(SameAnnotations(ws_.annotations,
                                    SplitRegionsByImage(ws_.canvasAnnotation, ws_.imageGrid)));
      }
      ExpectIdsArePositions();
      continue;
    }
    if (event == kEscape) {
      marker_.EndMark();
      ASSERT_EQ(ws_.clickState, kIdle);
    } else if (event == kDelete) {
      const int stateBefore = ws_.clickState;
      marker_.DeleteSelection();
      ASSERT_EQ(ws_.clickState, wasSelected ? kIdle : stateBefore);
    } else {
      marker_.OnMouse(event, at.x, at.y);
    }
    const std::vector<Region>& after = ws_.canvasAnnotation.regions;
    if (regions_.UndoableSteps() != stepsBefore) {
      ASSERT_EQ(regions_.UndoableSteps(), stepsBefore + 1) << "one step per change";
      undone_.push_back(before);
      redone_.clear();
    }
    if (event == kDelete) {
      ASSERT_EQ(after.size() + (wasSelected ? 1 : 0), before.size())
          << "Delete removes the selected region, and only with one selected";
      if (wasSelected) {
        std::vector<Region> expected = before;
        expected.erase(expected.begin() + selected);
        for (size_t i = 0; i < expected.size(); ++i) expected[i].regionID = std::to_string(i);
        ASSERT_EQ(Describe(after), Describe(expected));
      }
      ExpectIdsArePositions();
      continue;
    }

    std::string why;
    const Change change =
        Classify(before, after, event, at, firstCorner, ws_.imageGrid.size(), &why);
    ASSERT_NE(change, Change::kImpossible)
        << why << " at event " << event << " (" << at.x << "," << at.y << ")\nbefore "
        << Describe(before) << "\nafter  " << Describe(after);
    ++counts[static_cast<int>(change)];
    ExpectIdsArePositions();
    if (change == Change::kAdded || change == Change::kDeleted || change == Change::kRemarked) {
      ASSERT_TRUE(SameAnnotations(ws_.annotations,
                                  SplitRegionsByImage(ws_.canvasAnnotation, ws_.imageGrid)))
          << "annotations are not the split of the canvas regions";
    }
  }
  // The monkey must really have exercised the machine.
  EXPECT_GT(counts[static_cast<int>(Change::kAdded)], 100);
  EXPECT_GT(counts[static_cast<int>(Change::kDeleted)], 10);
  EXPECT_GT(counts[static_cast<int>(Change::kRetyped)], 10);
  EXPECT_GT(counts[static_cast<int>(Change::kRemarked)], 10);
  EXPECT_GT(undos, 10);
  EXPECT_GT(redos, 10);
  std::cout << "[ NOTE ] seed " << seed_ << ": " << counts[1] << " added, " << counts[2]
            << " deleted, " << counts[3] << " retyped, " << counts[4] << " re-marked, "
            << counts[0] << " without change, " << undos << " undone, " << redos << " redone\n";
}

}  // namespace
}  // namespace veld
