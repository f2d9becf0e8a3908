// The mouse state machine of the image window: select, mark, re-mark, retype
// and delete regions on the canvas. It works directly on the workspace's click
// state, selection and canvas regions, and rebuilds the per-image annotations
// after every addition, re-mark and deletion.
#ifndef VELD_MARKING_REGION_MARKER_H_
#define VELD_MARKING_REGION_MARKER_H_

#include <opencv2/core.hpp>

#include "marking/drawn_canvas_cache.h"
#include "marking/type_chooser.h"
#include "workspace/canvas_regions.h"
#include "workspace/image_window.h"
#include "workspace/workspace.h"

namespace veld {

// Mouse event kinds, with the values of the image window's callback.
inline constexpr int kLeftButtonDown = 1;
inline constexpr int kRightButtonDown = 2;
inline constexpr int kMiddleButtonDown = 3;

// Position of the first region of `annotation` whose bounding box strictly
// contains (x, y): a click on a box's border, or in a box of zero width or
// height, hits nothing. -1 when no region is hit. Regions without points are
// never hit.
int FindRegionIndexAt(int x, int y, const ImageAnnotation& annotation);

// A copy of the region FindRegionIndexAt finds, or the no-region value
// ("", "n", no points).
Region FindRegionAt(int x, int y, const ImageAnnotation& annotation);

// The four corners, clockwise from the top-left, of the box that clicks at
// canvas pixels `first` and `second` mark on a canvas of `pageCount` pages.
// The box stays on the page of its first corner: `second` is clipped into
// that page's cell, so that the box drawn is the box saved. Fails (false,
// *corners untouched) when `first` lies on no page, or when the clipped box
// is less than 2 pixels wide or high: such a box has no pixel inside its
// border, so no click could ever select or delete it.
bool MarkBox(cv::Point first, cv::Point second, int pageCount, std::vector<cv::Point>* corners);

// The rectangle of the selection and retype markers: spanned by the first and
// third points of `region`, or its bounding box when it has fewer than three.
// Empty for a region without points.
cv::Rect MarkerRectangle(const Region& region);

class RegionMarker {
 public:
  // None of them is owned; all must outlive the marker. Every change to the
  // regions goes through `regions`.
  RegionMarker(Workspace& workspace, CanvasRegions& regions, TypeChooser& chooser,
               ImageWindow& window);

  // Handles one mouse event at canvas point (x, y). Left, right and middle
  // button presses drive the state machine; every other event is ignored, as
  // is every event while a type choice of an earlier event is still open and
  // every event while no image is open. A selection that no longer names the
  // region it was taken from (the regions were replaced or reset meanwhile)
  // is dropped first: the event is then handled as in the idle state.
  // A first corner (of a new box or of a re-mark) on no page is ignored; a
  // second corner that would make a box no click can hit leaves the mark
  // pending. A cancelled type choice changes no region and ends in idle.
  void OnMouse(int event, int x, int y);

  // Ends a pending first corner or a selection (the user pressed Escape),
  // changing no region, and redraws without markers. Returns whether there
  // was anything to end; does nothing while a type choice is open.
  bool EndMark();

  // Deletes the selected region (the Delete key). Returns whether one was
  // deleted; ends the selection in any case. Does nothing but in the
  // selected state, and while a type choice is open.
  bool DeleteSelection();

  // Undo and redo of the last change to the regions (see CanvasRegions),
  // redrawn. False when there was nothing to take, or a type choice is open.
  bool Undo();
  bool Redo();

  // Shows the canvas with exactly the regions the workspace holds and no
  // marker, as after any finished edit, and the state in the window's title;
  // does nothing while no image is open. Fails with the window's reason.
  Status ShowRegions();

  // Tells the marker that `picture` is the canvas with exactly the regions
  // the workspace holds now, drawn by the one drawing rule (as a load draws
  // what it reads): the next redraw starts from a copy of it instead of
  // drawing them all again.
  void TakeDrawnCanvas(const cv::Mat& picture);

 private:
  enum class Marker { kNone, kCornerDot, kSelection, kRetype };

  void OnIdle(int event, cv::Point at);
  void OnSelected(int event, cv::Point at);
  void OnRemarkPending(int event, cv::Point at);
  void OnNewRegionPending(int event, cv::Point at);

  // Runs the type choice and records its number in lastRegionType; true when
  // the user confirmed it.
  bool ChooseType();
  bool SelectionIsCurrent() const;
  // Position that the selection's id names; only valid when it is current.
  int SelectedPosition() const;
  void Redraw(Marker marker, cv::Point at = cv::Point(), const Region& region = Region());

  Workspace& workspace_;
  CanvasRegions& regions_;
  TypeChooser& chooser_;
  ImageWindow& window_;
  // The canvas with the regions on it, drawn again only where they changed.
  DrawnCanvasCache drawn_;
  bool choosing_ = false;
};

}  // namespace veld

#endif  // VELD_MARKING_REGION_MARKER_H_
