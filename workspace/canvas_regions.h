// The one place that changes the regions on the canvas. Every edit - a box
// added, re-marked, retyped or deleted, a whole annotation file loaded - goes
// through it: it keeps the ids equal to the positions, the per-image
// annotations following the regions, whether anything is unsaved, and the
// history that undo and redo walk.
#ifndef VELD_WORKSPACE_CANVAS_REGIONS_H_
#define VELD_WORKSPACE_CANVAS_REGIONS_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "model/records.h"
#include "workspace/workspace.h"

namespace veld {

class CanvasRegions {
 public:
  // `workspace` is not owned and must outlive this object. The regions it
  // holds now count as saved, with no history.
  explicit CanvasRegions(Workspace& workspace);

  // Appends a region of type `type` with the points `points` (canvas pixels);
  // its id is its position. Rebuilds the annotations.
  void Add(std::string type, std::vector<cv::Point> points);
  // Gives the region at `position` new points and a new type; it keeps its
  // place and id and is converted anew at the next save. Rebuilds the
  // annotations. Does nothing for a position that holds no region, and for
  // a marked region given its own points and type again.
  void Remark(int position, std::string type, std::vector<cv::Point> points);
  // Add and Remark for a box of exact image points `imagePoints` on page
  // `page`: the region is drawn where the load's rule puts those points on
  // the canvas (ExactImagePoints), and the save writes them unchanged. Do
  // nothing for a page the grid does not hold; RemarkExact also does nothing
  // for a region that has these exact points and this type already.
  void AddExact(std::string type, int page, std::vector<cv::Point> imagePoints);
  void RemarkExact(int position, std::string type, int page, std::vector<cv::Point> imagePoints);
  // Gives the region at `position` a new type only: its points, and the
  // points a load read it with, stay. The annotations are not rebuilt: they
  // catch up with the next other change or the save. Its own type again is
  // no change.
  void Retype(int position, std::string type);
  // Removes the region at `position`; the regions behind it move up and get
  // the ids of their new positions. Rebuilds the annotations.
  void Erase(int position);
  // Runs `load`, which replaces the regions, the annotations and the list of
  // loaded files as a whole (an annotation file opened), and records what it
  // did as one step when it returns true. A load onto regions with nothing
  // unsaved leaves nothing unsaved.
  void Load(const std::function<bool()>& load);

  // Takes back the last change, or makes again the last one taken back.
  // Afterwards the annotations are the split of the regions, the ids their
  // positions, and no selection or first corner is pending. False, changing
  // nothing, when there is no step to take (or the history no longer fits
  // the regions, after a reset made elsewhere: it is then dropped).
  bool Undo();
  bool Redo();
  bool CanUndo() const { return done_ > 0; }
  bool CanRedo() const { return done_ < steps_.size(); }
  // How many steps Undo can take back one after another.
  std::size_t UndoableSteps() const { return done_; }

  // Starts a new history: the regions held now (none after a reset, the
  // loaded ones after an open) count as saved. For an open of images and a
  // finished save, which re-tile or close the canvas.
  void StartHistory();
  // ResetAnnotationState, and a new history for the empty canvas. Every
  // reset of the annotation state must go through here or be followed by
  // StartHistory: steps of dropped regions must never reach new ones.
  void Reset();

 private:
  struct Snapshot {
    std::vector<Region> regions;
    std::vector<ImageAnnotation> annotations;
    std::vector<std::string> loadedFiles;
  };
  struct Step {
    enum class Kind { kAdd, kChange, kErase, kLoad };
    Kind kind = Kind::kAdd;
    int position = 0;
    Region region;          // the region that the step added, replaced or removed
    Snapshot snapshot;      // a load's other state, swapped in and out
    // How many regions there are before and after the step: a history that
    // no longer fits the regions is never applied to them.
    std::size_t sizeBefore = 0;
    std::size_t sizeAfter = 0;
  };

  // The steps of Add and Remark: `region` appended, or put at `position`.
  void Append(Region region);
  void Replace(int position, Region region);
  // Drops the steps, keeping what counts as saved.
  void StartHistoryKeepingSaved();
  void Record(Step step);
  // Makes the step, or takes it back (the two are mirror images).
  void Apply(Step& step, bool forward);
  void Renumber(std::size_t from);
  void RebuildAnnotations();
  void UpdateUnsaved();
  std::uint64_t Fingerprint() const;

  Workspace& workspace_;
  std::vector<Step> steps_;
  std::size_t done_ = 0;  // steps_[0, done_) are made; the rest were taken back
  std::uint64_t savedFingerprint_ = 0;
};

}  // namespace veld

#endif  // VELD_WORKSPACE_CANVAS_REGIONS_H_
