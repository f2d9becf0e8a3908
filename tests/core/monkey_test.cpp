// A monkey at the mouse: thousands of seeded random presses and moves at
// random canvas points, keys (Escape, Delete, undo, redo), with random type
// choices (cancelled ones included), through the
// real RegionMarker on a document of several pages, mixed with opens of
// further images and with saves that are opened again. After every event the
// regions must be those of before, changed only as that one event may change
// them.
// Set VELD_MONKEY_SEED to try another seed; a failure names its seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "commands/load_annotations.h"
#include "commands/open_image.h"
#include "commands/save_command.h"
#include "formats/format_table.h"
#include "marking/region_marker.h"
#include "support/fakes.h"
#include "support/temp_dir.h"
#include "views/canvas_view.h"
#include "views/grid_layout.h"

namespace veld {
namespace {

using testing::AnsweringRetypeQuestion;
using testing::ScriptedChooser;
using testing::TempDir;

constexpr int kEvents = 10000;
constexpr int kMove = 0;
// Not mouse events: the Escape key, Ctrl+Z, Ctrl+Y and the Delete key.
constexpr int kEscape = -100;
constexpr int kUndo = -101;
constexpr int kRedo = -102;
constexpr int kDelete = -103;

// The regions of each page, in the page's pixels.
using PageRegions = std::vector<std::vector<Region>>;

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

// The pages that hold regions, each with its number: a page opened later is
// empty at every earlier point of the history.
std::string Describe(const PageRegions& pages) {
  std::string text;
  for (size_t k = 0; k < pages.size(); ++k) {
    if (!pages[k].empty()) text += std::to_string(k) + ":" + Describe(pages[k]) + ";";
  }
  return text;
}

PageRegions RegionsOf(const Document& document) {
  PageRegions pages;
  for (const Page& page : document.pages()) pages.push_back(page.regions);
  return pages;
}

bool SameRegion(const Region& a, const Region& b) {
  return a.regionType == b.regionType && a.regionPoints == b.regionPoints;
}

bool SameRegions(const std::vector<Region>& a, const std::vector<Region>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameRegion);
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

// Whether `region`, the last of page `page`, is the box of the clicks at
// `firstCorner` and `at`: marked on that corner's page, drawn at the box's
// canvas points, and held in the image points the box converts to.
bool IsTheClicksBox(const Document& document, const Region& region, int page, cv::Point firstCorner,
                    cv::Point at, std::string* why) {
  const int pages = document.pageCount();
  const std::vector<cv::Point> box = Box(firstCorner, at, pages);
  const cv::Size size = document.page(page).image.size();
  if (box.empty() || PageAt(firstCorner, pages) != page) {
    *why = "a box that is not the clicks' box on the first click's page";
  } else if (RegionOnCanvas(region, page, pages, size) != box) {
    *why = "a box not drawn at the clicks' corners";
  } else if (region.regionPoints != CanvasBoxOnPage(box, page, pages, size).regionPoints) {
    *why = "a box whose image points are not its canvas corners converted";
  } else {
    return true;
  }
  return false;
}

Change Classify(const Document& document, const PageRegions& before, const CanvasRegions& shown,
                int event, cv::Point at, cv::Point firstCorner, std::string* why) {
  const PageRegions after = RegionsOf(document);
  // The pages whose number of regions changed, and by how much.
  std::vector<int> grew, shrank;
  for (size_t k = 0; k < after.size(); ++k) {
    if (after[k].size() == before[k].size() + 1)
      grew.push_back(static_cast<int>(k));
    else if (after[k].size() + 1 == before[k].size())
      shrank.push_back(static_cast<int>(k));
    else if (after[k].size() != before[k].size())
      grew.push_back(-1);
  }
  // Pages other than these must hold what they held.
  const auto othersSame = [&](int a, int b) {
    for (size_t k = 0; k < after.size(); ++k) {
      if (static_cast<int>(k) != a && static_cast<int>(k) != b &&
          !SameRegions(before[k], after[k])) {
        return false;
      }
    }
    return true;
  };
  const auto withoutLast = [](std::vector<Region> regions) {
    regions.pop_back();
    return regions;
  };
  if (grew.size() == 1 && shrank.empty() && grew[0] >= 0) {
    const int p = grew[0];
    if (!othersSame(p, p) || !SameRegions(withoutLast(after[p]), before[p])) {
      *why = "an addition changed another region";
    } else if (event != kRightButtonDown) {
      *why = "a region appeared without a right click";
    } else if (IsTheClicksBox(document, after[p].back(), p, firstCorner, at, why)) {
      return Change::kAdded;
    }
    return Change::kImpossible;
  }
  if (shrank.size() == 1 && grew.empty()) {
    const int hit = FindRegionIndexAt(at.x, at.y, shown.annotation);
    if (event != kRightButtonDown || hit < 0) {
      *why = "a region vanished without a right click on one";
      return Change::kImpossible;
    }
    const RegionRef ref = shown.refs[hit];
    std::vector<Region> expected = before[ref.page];
    expected.erase(expected.begin() + ref.position);
    if (ref.page != shrank[0] || !othersSame(ref.page, ref.page) ||
        !SameRegions(expected, after[ref.page])) {
      *why = "a deletion took another region than the one clicked";
      return Change::kImpossible;
    }
    return Change::kDeleted;
  }
  if (grew.size() == 1 && shrank.size() == 1 && grew[0] >= 0) {
    // A re-mark onto another page: the region leaves its page for the page
    // of the box.
    const int from = shrank[0], to = grew[0];
    bool left = false;
    for (size_t i = 0; i < before[from].size() && !left; ++i) {
      std::vector<Region> expected = before[from];
      expected.erase(expected.begin() + i);
      left = SameRegions(expected, after[from]);
    }
    if (event != kLeftButtonDown || !left || !othersSame(from, to) ||
        !SameRegions(withoutLast(after[to]), before[to])) {
      *why = "a region moved to another page in a way its event cannot move it";
    } else if (IsTheClicksBox(document, after[to].back(), to, firstCorner, at, why)) {
      return Change::kRemarked;
    }
    return Change::kImpossible;
  }
  if (!grew.empty() || !shrank.empty()) {
    *why = "the number of regions jumped";
    return Change::kImpossible;
  }
  std::vector<std::pair<int, int>> changed;
  for (size_t k = 0; k < after.size(); ++k) {
    for (size_t i = 0; i < after[k].size(); ++i) {
      if (!SameRegion(before[k][i], after[k][i])) {
        changed.emplace_back(static_cast<int>(k), static_cast<int>(i));
      }
    }
  }
  if (changed.empty()) return Change::kNone;
  const auto [page, position] = changed[0];
  const Region& was = before[page][position];
  const Region& now = after[page][position];
  if (changed.size() > 1) {
    *why = "one event changed several regions";
  } else if (now.regionPoints == was.regionPoints && event == kMiddleButtonDown) {
    return Change::kRetyped;
  } else if (event == kLeftButtonDown) {
    // A re-mark on the same page: the region keeps its place.
    if (IsTheClicksBox(document, now, page, firstCorner, at, why)) return Change::kRemarked;
  } else {
    *why = "a region changed in a way its event cannot change it";
  }
  return Change::kImpossible;
}

class MonkeyTest : public ::testing::Test {
 protected:
  MonkeyTest() : marker_(document_, chooser_, retype_, window_) {
    const char* chosen = std::getenv("VELD_MONKEY_SEED");
    seed_ = chosen != nullptr ? std::strtoul(chosen, nullptr, 10) : 20261220u;
    // Distinct names and sizes, so that every file finds its one image.
    const cv::Size sizes[] = {{1240, 1754}, {800, 600}, {300, 400},
                              {1000, 1000}, {123, 457}, {2000, 700}};
    for (size_t i = 0; i < std::size(sizes); ++i) {
      pages_.push_back(dir_.WriteImage("page" + std::to_string(i) + ".jpg",
                                       testing::MakePage(sizes[i].width, sizes[i].height,
                                                         cv::Scalar(40 * i, 255 - 40 * i, 90))));
    }
  }

  // Opens the image as the dialog does, and shows the canvas anew.
  void Open(const std::string& path) {
    const OpenedImage opened = OpenPageImage(document_, path);
    ASSERT_TRUE(opened.status.ok()) << path;
    ASSERT_FALSE(opened.alreadyOpen) << path;
    ASSERT_TRUE(marker_.ShowRegions().ok());
    opened_.push_back(path);
  }

  // What an undo or a redo must give back: the regions before each change
  // that is still made, and after each change taken back, in order.
  std::vector<std::string> undone_, redone_;

  // Saves every changed page in place, as Ctrl+S does (a page never saved
  // into a file of its own beside the images), then closes the images, opens
  // them again and loads their files: every region must come back, on its
  // page, with its type and its points. The loads are the new history.
  void SaveAndReopen() {
    for (const SaveInPlace& step : PlanSaveInPlace(document_)) {
      const std::string path =
          step.ask() ? dir_.File("saved" + std::to_string(step.page) + ".xml") : step.path;
      const Format& format = step.ask() ? *FormatById("veld") : *step.format;
      const Status saved = SavePage(document_, step.page, path, format);
      ASSERT_TRUE(saved.ok()) << saved.reason();
    }
    ASSERT_TRUE(PlanSaveInPlace(document_).empty()) << "every page saved";
    ASSERT_FALSE(document_.anyChanged());
    const std::string expected = Describe(RegionsOf(document_));
    std::vector<std::string> files;
    for (const Page& page : document_.pages()) files.push_back(page.file.path);
    const std::vector<std::string> images = opened_;
    document_.Clear();
    opened_.clear();
    undone_.clear();
    redone_.clear();
    for (const std::string& image : images) Open(image);
    for (size_t k = 0; k < files.size(); ++k) {
      if (files[k].empty()) continue;
      const std::string before = Describe(RegionsOf(document_));
      const LoadResult loaded = LoadAnnotationFile(document_, files[k]);
      ASSERT_TRUE(loaded.status.ok()) << loaded.status.reason();
      ASSERT_EQ(loaded.page, static_cast<int>(k));
      undone_.push_back(before);  // a load is a step that undo takes back
    }
    ASSERT_TRUE(marker_.ShowRegions().ok());
    EXPECT_EQ(Describe(RegionsOf(document_)), expected) << "after a save and a reload";
    EXPECT_FALSE(document_.anyChanged());
    ExpectIdsArePositions();
  }

  void ExpectIdsArePositions() {
    for (const Page& page : document_.pages()) {
      for (size_t i = 0; i < page.regions.size(); ++i) {
        ASSERT_EQ(page.regions[i].regionID, std::to_string(i)) << Describe(page.regions);
      }
    }
  }

  // The canvas the marker draws and hits is the document as it is now.
  void ExpectCanvasIsCurrent() {
    ASSERT_EQ(Describe(marker_.canvasRegions().annotation.regions),
              Describe(RegionsOnCanvas(document_).annotation.regions));
  }

  unsigned seed_;
  TempDir dir_;
  std::vector<std::string> pages_;
  std::vector<std::string> opened_;
  Document document_;
  ScriptedChooser chooser_;
  AnsweringRetypeQuestion retype_;
  CountingWindow window_;
  RegionMarker marker_;
};

TEST_F(MonkeyTest, TenThousandRandomEventsLoseAndInventNoRegion) {
  SCOPED_TRACE("seed " + std::to_string(seed_) + " (set VELD_MONKEY_SEED to repeat another)");
  std::mt19937 random(seed_);
  auto uniform = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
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
      const std::string before = Describe(RegionsOf(document_));
      const std::size_t steps = document_.UndoableSteps();
      Open(pages_[opened_.size()]);
      if (HasFatalFailure()) return;
      ASSERT_EQ(Describe(RegionsOf(document_)), before) << "an open keeps every region";
      ASSERT_EQ(document_.UndoableSteps(), steps) << "and the history";
      ASSERT_EQ(marker_.state(), kIdle) << "a mark on the old tiling ends";
      continue;
    }
    if (roll >= 5 && roll < 10) {
      SaveAndReopen();
      if (HasFatalFailure()) return;
      continue;
    }
    // Mostly presses; clicks a little outside the canvas too.
    // Now and then Escape, which must end a mark and change no region.
    const int kinds[] = {kLeftButtonDown,
                         kRightButtonDown,
                         kRightButtonDown,
                         kMiddleButtonDown,
                         kMove,
                         kLeftButtonDown,
                         kRightButtonDown,
                         kRightButtonDown,
                         kMiddleButtonDown,
                         kMove,
                         kEscape,
                         kUndo,
                         kRedo,
                         kDelete};
    const int event = kinds[uniform(0, 13)];
    // Mostly near the last click, as a hand moves; now and then anywhere.
    const cv::Size canvas = marker_.canvasGrid().canvas.size();
    const bool jump = uniform(0, 3) == 0;
    const cv::Point at =
        jump ? cv::Point(uniform(-10, canvas.width + 10), uniform(-10, canvas.height + 10))
             : cv::Point(std::clamp(last.x + uniform(-40, 40), -10, canvas.width + 10),
                         std::clamp(last.y + uniform(-40, 40), -10, canvas.height + 10));
    last = at;
    const int choice = uniform(0, 17);
    chooser_.script = {choice == 0 ? ScriptedChooser::kCancel : choice};

    const PageRegions before = RegionsOf(document_);
    const CanvasRegions shown = marker_.canvasRegions();
    const cv::Point firstCorner = marker_.firstCorner();
    const std::size_t stepsBefore = document_.UndoableSteps();
    const bool wasSelected = marker_.state() == kSelected;
    const RegionRef selected = marker_.selection();
    if (event == kUndo || event == kRedo) {
      auto& from = event == kUndo ? undone_ : redone_;
      auto& to = event == kUndo ? redone_ : undone_;
      const bool took = event == kUndo ? marker_.Undo() : marker_.Redo();
      ASSERT_EQ(took, !from.empty()) << "an undo or redo exactly when there is a step";
      if (took) {
        ++(event == kUndo ? undos : redos);
        ASSERT_EQ(Describe(RegionsOf(document_)), from.back())
            << (event == kUndo ? "undo" : "redo") << " gives back the regions of that step";
        to.push_back(Describe(before));
        from.pop_back();
        ASSERT_EQ(marker_.state(), kIdle);
        ExpectCanvasIsCurrent();
      }
      ExpectIdsArePositions();
      continue;
    }
    if (event == kEscape) {
      marker_.EndMark();
      ASSERT_EQ(marker_.state(), kIdle);
    } else if (event == kDelete) {
      const int stateBefore = marker_.state();
      marker_.DeleteSelection();
      ASSERT_EQ(marker_.state(), wasSelected ? kIdle : stateBefore);
    } else {
      marker_.OnMouse(event, at.x, at.y);
    }
    if (document_.UndoableSteps() != stepsBefore) {
      ASSERT_EQ(document_.UndoableSteps(), stepsBefore + 1) << "one step per change";
      undone_.push_back(Describe(before));
      redone_.clear();
    }
    ExpectCanvasIsCurrent();
    if (event == kDelete) {
      PageRegions expected = before;
      if (wasSelected) {
        ASSERT_TRUE(selected.valid());
        auto& regions = expected[selected.page];
        regions.erase(regions.begin() + selected.position);
        for (size_t i = 0; i < regions.size(); ++i) regions[i].regionID = std::to_string(i);
      }
      ASSERT_EQ(Describe(RegionsOf(document_)), Describe(expected))
          << "Delete removes the selected region, and only with one selected";
      continue;
    }

    std::string why;
    const Change change = Classify(document_, before, shown, event, at, firstCorner, &why);
    ASSERT_NE(change, Change::kImpossible)
        << why << " at event " << event << " (" << at.x << "," << at.y << ")\nbefore "
        << Describe(before) << "\nafter  " << Describe(RegionsOf(document_));
    ++counts[static_cast<int>(change)];
    ExpectIdsArePositions();
  }
  // The monkey must really have exercised the machine.
  EXPECT_GT(counts[static_cast<int>(Change::kAdded)], 100);
  EXPECT_GT(counts[static_cast<int>(Change::kDeleted)], 10);
  EXPECT_GT(counts[static_cast<int>(Change::kRetyped)], 10);
  EXPECT_GT(counts[static_cast<int>(Change::kRemarked)], 10);
  EXPECT_GT(undos, 10);
  EXPECT_GT(redos, 10);
  std::cout << "[ NOTE ] seed " << seed_ << ": " << counts[1] << " added, " << counts[2]
            << " deleted, " << counts[3] << " retyped, " << counts[4] << " re-marked, " << counts[0]
            << " without change, " << undos << " undone, " << redos << " redone\n";
}

}  // namespace
}  // namespace veld
