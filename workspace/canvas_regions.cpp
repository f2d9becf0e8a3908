/*
 * Applies each edit to the canvas regions in a common pattern: change the list, record a step that
 * can reverse it, then compare a fingerprint of the regions with the saved one to set the unsaved
 * flag. Edits that move or replace regions also split them into per-image annotations again. Undo
 * and redo move an index through the recorded steps, and Apply exchanges content between a step
 * and the workspace, so one step serves both directions.
 */
#include "workspace/canvas_regions.h"

#include <utility>

#include "views/image_to_canvas.h"
#include "model/region_ids.h"
#include "views/split_regions.h"

namespace veld {

namespace {

void Mix(std::uint64_t* hash, std::uint64_t value) {
  // FNV-1a, eight bytes at a time.
  for (int byte = 0; byte < 8; ++byte) {
    *hash ^= (value >> (8 * byte)) & 0xFF;
    *hash *= 1099511628211ULL;
  }
}

bool Fits(int position, std::size_t size) {
  return position >= 0 && static_cast<std::size_t>(position) < size;
}

}  // namespace

CanvasRegions::CanvasRegions(Workspace& workspace) : workspace_(workspace) { StartHistory(); }

void CanvasRegions::Add(std::string type, std::vector<cv::Point> points) {
  // The size before the append is the new region's position: with three regions held, the id is
  // "3".
  const std::string id = std::to_string(workspace_.canvasAnnotation.regions.size());
  Append(Region{std::move(type), id, std::move(points)});
}

void CanvasRegions::Append(Region region) {
  auto& regions = workspace_.canvasAnnotation.regions;
  Step step;
  step.kind = Step::Kind::kAdd;
  // The step holds no copy of the added region. Its position is enough to undo it, and Apply moves
  // the region into the step at that moment so that redo can put it back.
  step.position = static_cast<int>(regions.size());
  step.sizeBefore = regions.size();
  regions.push_back(std::move(region));
  step.sizeAfter = regions.size();
  Record(std::move(step));
  RebuildAnnotations();
  UpdateUnsaved();
}

void CanvasRegions::Remark(int position, std::string type, std::vector<cv::Point> points) {
  // A new box: converted from canvas pixels, as any marked one.
  Replace(position, Region{std::move(type), std::to_string(position), std::move(points)});
}

void CanvasRegions::AddExact(std::string type, int page, std::vector<cv::Point> imagePoints) {
  auto exact = ExactImagePoints(workspace_.imageGrid, page, std::move(imagePoints));
  // A null result means there is no such page, and neither the regions nor the history are
  // touched.
  if (exact == nullptr) return;
  const std::string id = std::to_string(workspace_.canvasAnnotation.regions.size());
  Append(Region{std::move(type), id, exact->canvasPoints, exact});
}

void CanvasRegions::RemarkExact(int position, std::string type, int page,
                                std::vector<cv::Point> imagePoints) {
  auto exact = ExactImagePoints(workspace_.imageGrid, page, std::move(imagePoints));
  if (exact == nullptr) return;
  Replace(position, Region{std::move(type), std::to_string(position), exact->canvasPoints, exact});
}

void CanvasRegions::Replace(int position, Region region) {
  auto& regions = workspace_.canvasAnnotation.regions;
  if (!Fits(position, regions.size())) return;
  const Region& old = regions[position];
  // Equal canvas points are not enough to call a region unchanged, since different image points
  // can fall on the same canvas pixels. Both regions must lack exact points, or both must have the
  // same ones on the same image. A plain re-mark of a region with exact points therefore counts as
  // a change even at the same place.
  const bool sameExact =
      old.loadedFrom == nullptr
          ? region.loadedFrom == nullptr
          : region.loadedFrom != nullptr &&
                old.loadedFrom->imagePoints == region.loadedFrom->imagePoints &&
                old.loadedFrom->image->imageIndex == region.loadedFrom->image->imageIndex;
  if (sameExact && old.regionType == region.regionType &&
      old.regionPoints == region.regionPoints) {
    return;
  }
  Step step;
  step.kind = Step::Kind::kChange;
  step.position = position;
  step.sizeBefore = step.sizeAfter = regions.size();
  // Its place in a page-content file stays, so that a save there moves that
  // element.
  region.pageSource = old.pageSource;
  // `old` refers to this very slot, so whatever is needed from it must be read before the
  // exchange. The replaced region ends up in the step.
  step.region = std::exchange(regions[position], std::move(region));
  Record(std::move(step));
  RebuildAnnotations();
  UpdateUnsaved();
}

void CanvasRegions::Retype(int position, std::string type) {
  auto& regions = workspace_.canvasAnnotation.regions;
  if (!Fits(position, regions.size()) || regions[position].regionType == type) return;
  Step step;
  step.kind = Step::Kind::kChange;
  step.position = position;
  step.sizeBefore = step.sizeAfter = regions.size();
  // The whole region is copied although only the type changes, because Apply swaps whole regions
  // for this kind of step.
  step.region = regions[position];
  regions[position].regionType = std::move(type);
  Record(std::move(step));
  UpdateUnsaved();
}

void CanvasRegions::Erase(int position) {
  auto& regions = workspace_.canvasAnnotation.regions;
  if (!Fits(position, regions.size())) return;
  Step step;
  step.kind = Step::Kind::kErase;
  step.position = position;
  step.sizeBefore = regions.size();
  step.region = std::move(regions[position]);
  regions.erase(regions.begin() + position);
  step.sizeAfter = regions.size();
  // Erasing position 1 of four regions moves the old 2 and 3 to 1 and 2, so ids are renumbered
  // from the gap onward.
  Renumber(position);
  Record(std::move(step));
  RebuildAnnotations();
  UpdateUnsaved();
}

void CanvasRegions::Load(const std::function<bool()>& load) {
  // Read before `load` runs, because afterwards the regions are different ones. The snapshot below
  // is likewise a full copy of the state that the load replaces.
  const bool wasSaved = !workspace_.unsavedChanges;
  Step step;
  step.kind = Step::Kind::kLoad;
  step.sizeBefore = workspace_.canvasAnnotation.regions.size();
  step.snapshot = Snapshot{workspace_.canvasAnnotation.regions, workspace_.annotations,
                           workspace_.loadedFiles};
  // A load that reports failure leaves no step behind, and the steps available for redo survive.
  if (!load()) return;
  step.sizeAfter = workspace_.canvasAnnotation.regions.size();
  Record(std::move(step));
  // What a file holds is saved; what stood unsaved before stays unsaved.
  if (wasSaved) savedFingerprint_ = Fingerprint();
  UpdateUnsaved();
}

bool CanvasRegions::Undo() {
  if (!CanUndo()) return false;
  // `done_` counts the steps made, so the last one made is at done_ - 1 and the next to redo is at
  // done_. The index moves only after Apply has finished.
  Step& step = steps_[done_ - 1];
  if (workspace_.canvasAnnotation.regions.size() != step.sizeAfter) {
    StartHistoryKeepingSaved();
    return false;
  }
  Apply(step, false);
  --done_;
  return true;
}

bool CanvasRegions::Redo() {
  if (!CanRedo()) return false;
  Step& step = steps_[done_];
  if (workspace_.canvasAnnotation.regions.size() != step.sizeBefore) {
    StartHistoryKeepingSaved();
    return false;
  }
  Apply(step, true);
  ++done_;
  return true;
}

void CanvasRegions::StartHistory() {
  StartHistoryKeepingSaved();
  savedFingerprint_ = Fingerprint();
  workspace_.unsavedChanges = false;
}

void CanvasRegions::Reset() {
  ResetAnnotationState(workspace_);
  StartHistory();
}

void CanvasRegions::StartHistoryKeepingSaved() {
  steps_.clear();
  done_ = 0;
}

void CanvasRegions::Record(Step step) {
  // With five steps and two taken back, done_ is 3: the last two go, the new step becomes index 3
  // and done_ becomes 4.
  steps_.resize(done_);  // a new change drops the steps taken back
  steps_.push_back(std::move(step));
  done_ = steps_.size();
}

void CanvasRegions::Apply(Step& step, bool forward) {
  auto& regions = workspace_.canvasAnnotation.regions;
  // When the region goes back to the end of the list, this is end(), which insert accepts. A load
  // step keeps position 0 and does not use it.
  const auto at = regions.begin() + step.position;
  // Adding forward is erasing backward, and the other way round.
  const bool inserts = (step.kind == Step::Kind::kAdd) == forward;
  switch (step.kind) {
    case Step::Kind::kAdd:
    case Step::Kind::kErase:
      if (inserts) {
        regions.insert(at, std::move(step.region));
      } else {
        step.region = std::move(*at);
        regions.erase(at);
      }
      Renumber(step.position);
      break;
    case Step::Kind::kChange:
      // A swap is its own inverse, so neither this case nor the load needs to know the direction:
      // the step always holds the state that is not on the canvas.
      std::swap(*at, step.region);
      break;
    case Step::Kind::kLoad:
      std::swap(regions, step.snapshot.regions);
      std::swap(workspace_.annotations, step.snapshot.annotations);
      std::swap(workspace_.loadedFiles, step.snapshot.loadedFiles);
      break;
  }
  RebuildAnnotations();
  // A selection or a first corner taken before may name what is gone.
  workspace_.clickState = kIdle;
  workspace_.selectedRegion = Region();
  workspace_.firstCorner = cv::Point(-1, -1);
  UpdateUnsaved();
}

void CanvasRegions::Renumber(std::size_t from) {
  NumberRegionsFrom(workspace_.canvasAnnotation.regions, from);
}

void CanvasRegions::RebuildAnnotations() {
  workspace_.annotations = SplitRegionsByImage(workspace_.canvasAnnotation, workspace_.imageGrid);
}

void CanvasRegions::UpdateUnsaved() {
  // Comparing content instead of counting edits means that undoing back to the saved regions
  // clears the flag again.
  workspace_.unsavedChanges = Fingerprint() != savedFingerprint_;
}

// Hashes types and points in list order. Each run is preceded by its length, so that characters or
// points cannot shift from one field to the next unnoticed. Ids are left out because they follow
// from the positions.
std::uint64_t CanvasRegions::Fingerprint() const {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const Region& region : workspace_.canvasAnnotation.regions) {
    Mix(&hash, region.regionType.size());
    for (unsigned char c : region.regionType) Mix(&hash, c);
    Mix(&hash, region.regionPoints.size());
    for (const cv::Point& p : region.regionPoints) {
      // The cast to 32 unsigned bits gives a negative coordinate one fixed pattern: -1 is mixed in
      // as 0xFFFFFFFF, with the upper four bytes zero.
      Mix(&hash, static_cast<std::uint32_t>(p.x));
      Mix(&hash, static_cast<std::uint32_t>(p.y));
    }
    // Exact image points can change where the canvas points do not: one
    // canvas pixel spans several image pixels.
    if (region.loadedFrom != nullptr) {
      const auto& exact = region.loadedFrom->imagePoints;
      Mix(&hash, exact.size());
      for (const cv::Point& p : exact) {
        Mix(&hash, static_cast<std::uint32_t>(p.x));
        Mix(&hash, static_cast<std::uint32_t>(p.y));
      }
    }
  }
  return hash;
}

}  // namespace veld
