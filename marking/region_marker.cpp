#include "marking/region_marker.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string>

#include <opencv2/imgproc.hpp>

#include "marking/draw_regions.h"
#include "marking/region_types.h"
#include "marking/window_title.h"
#include "workspace/grid_layout.h"
#include "workspace/region_ids.h"
#include "workspace/split_regions.h"

namespace veld {

namespace {

// The four corners of the box spanned by two clicks, clockwise from top-left.
std::vector<cv::Point> BoxCorners(cv::Point a, cv::Point b) {
  const int minX = std::min(a.x, b.x), maxX = std::max(a.x, b.x);
  const int minY = std::min(a.y, b.y), maxY = std::max(a.y, b.y);
  return {{minX, minY}, {maxX, minY}, {maxX, maxY}, {minX, maxY}};
}

}  // namespace

int FindRegionIndexAt(int x, int y, const ImageAnnotation& annotation) {
  const auto& regions = annotation.regions;
  for (size_t i = 0; i < regions.size(); ++i) {
    cv::Rect box;
    if (!BoundingBox(regions[i].regionPoints, &box)) continue;
    if (box.x < x && x < box.x + box.width && box.y < y && y < box.y + box.height) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

bool MarkBox(cv::Point first, cv::Point second, int pageCount, std::vector<cv::Point>* corners) {
  const int page = PageAt(first, pageCount);
  if (page < 0) return false;
  const cv::Rect cell = ComputeGridLayout(pageCount).CellRect(page);
  const cv::Point clipped(std::clamp(second.x, cell.x, cell.x + cell.width - 1),
                          std::clamp(second.y, cell.y, cell.y + cell.height - 1));
  // The hit test is strict, so a box needs a pixel between its borders.
  if (std::abs(clipped.x - first.x) < 2 || std::abs(clipped.y - first.y) < 2) return false;
  *corners = BoxCorners(first, clipped);
  return true;
}

Region FindRegionAt(int x, int y, const ImageAnnotation& annotation) {
  const int index = FindRegionIndexAt(x, y, annotation);
  return index < 0 ? Region() : annotation.regions[index];
}

cv::Rect MarkerRectangle(const Region& region) {
  const auto& points = region.regionPoints;
  cv::Rect box;
  if (points.size() < 3) {
    BoundingBox(points, &box);
    return box;
  }
  return BoundingBox({points[0], points[2]}, &box) ? box : cv::Rect();
}

RegionMarker::RegionMarker(Workspace& workspace, CanvasRegions& regions, TypeChooser& chooser,
                           ImageWindow& window)
    : workspace_(workspace), regions_(regions), chooser_(chooser), window_(window) {}

void RegionMarker::OnMouse(int event, int x, int y) {
  if (choosing_) return;  // a type dialog of an earlier event is still open
  if (event != kLeftButtonDown && event != kRightButtonDown && event != kMiddleButtonDown) {
    return;
  }
  if (workspace_.imageGrid.empty()) return;  // nothing is shown to click on
  int& state = workspace_.clickState;
  if ((state == kSelected || state == kRemarkPending) && !SelectionIsCurrent()) {
    state = kIdle;
  }
  const cv::Point at(x, y);
  switch (state) {
    case kIdle: OnIdle(event, at); break;
    case kSelected: OnSelected(event, at); break;
    case kRemarkPending: OnRemarkPending(event, at); break;
    case kNewRegionPending: OnNewRegionPending(event, at); break;
    default: state = kIdle; break;  // not a state of this machine
  }
}

void RegionMarker::OnIdle(int event, cv::Point at) {
  auto& regions = workspace_.canvasAnnotation.regions;
  if (event == kLeftButtonDown) {
    if (regions.empty()) return;
    const int hit = FindRegionIndexAt(at.x, at.y, workspace_.canvasAnnotation);
    if (hit < 0) return;
    workspace_.clickState = kSelected;
    workspace_.selectedRegion = regions[hit];
    Redraw(Marker::kSelection, at, regions[hit]);
  } else if (event == kRightButtonDown) {
    // A box begun off every page would belong to no image and be saved nowhere.
    if (PageAt(at, workspace_.imageGrid.size()) < 0) return;
    workspace_.clickState = kNewRegionPending;
    workspace_.firstCorner = at;
    Redraw(Marker::kCornerDot, at);
  }
}

void RegionMarker::OnSelected(int event, cv::Point at) {
  if (event == kLeftButtonDown) {
    if (PageAt(at, workspace_.imageGrid.size()) < 0) return;  // the selection stays
    workspace_.firstCorner = at;
    Redraw(Marker::kCornerDot, at);
    workspace_.clickState = kRemarkPending;
  } else if (event == kRightButtonDown) {
    // Any region under the click is deleted, not only the selected one.
    const int hit = FindRegionIndexAt(at.x, at.y, workspace_.canvasAnnotation);
    if (hit >= 0) regions_.Erase(hit);
    workspace_.clickState = kIdle;
    Redraw(Marker::kNone);
  } else if (event == kMiddleButtonDown) {
    const bool confirmed = ChooseType();
    workspace_.clickState = kIdle;
    // Cancelled, or the regions changed while the dialog was open.
    if (!confirmed || !SelectionIsCurrent()) {
      Redraw(Marker::kNone);
      return;
    }
    // A retype changes the type only: a loaded region keeps its points as read.
    regions_.Retype(SelectedPosition(), RegionTypeName(workspace_.lastRegionType));
    Redraw(Marker::kRetype, at, workspace_.selectedRegion);
  }
}

void RegionMarker::OnRemarkPending(int event, cv::Point at) {
  if (event != kLeftButtonDown) return;  // the pending corner stays
  std::vector<cv::Point> corners;
  if (!MarkBox(workspace_.firstCorner, at, workspace_.imageGrid.size(), &corners)) return;
  const bool confirmed = ChooseType();
  workspace_.clickState = kIdle;
  if (confirmed && SelectionIsCurrent()) {
    regions_.Remark(SelectedPosition(), RegionTypeName(workspace_.lastRegionType),
                    std::move(corners));
  }
  Redraw(Marker::kNone);
}

void RegionMarker::OnNewRegionPending(int event, cv::Point at) {
  if (event != kRightButtonDown) return;  // the pending corner stays
  std::vector<cv::Point> corners;
  if (!MarkBox(workspace_.firstCorner, at, workspace_.imageGrid.size(), &corners)) return;
  const bool confirmed = ChooseType();
  workspace_.clickState = kIdle;
  if (confirmed) regions_.Add(RegionTypeName(workspace_.lastRegionType), std::move(corners));
  Redraw(Marker::kNone);
}

bool RegionMarker::EndMark() {
  if (choosing_ || workspace_.clickState == kIdle) return false;
  workspace_.clickState = kIdle;
  Redraw(Marker::kNone);
  return true;
}

bool RegionMarker::DeleteSelection() {
  if (choosing_ || workspace_.imageGrid.empty() || workspace_.clickState != kSelected) {
    return false;
  }
  workspace_.clickState = kIdle;
  const bool current = SelectionIsCurrent();
  if (current) regions_.Erase(SelectedPosition());
  Redraw(Marker::kNone);
  return current;
}

bool RegionMarker::Undo() {
  if (choosing_ || !regions_.Undo()) return false;
  Redraw(Marker::kNone);
  return true;
}

bool RegionMarker::Redo() {
  if (choosing_ || !regions_.Redo()) return false;
  Redraw(Marker::kNone);
  return true;
}

bool RegionMarker::ChooseType() {
  choosing_ = true;
  TypeChoice choice;
  try {
    choice = chooser_.ChooseType();
  } catch (...) {
    choosing_ = false;
    throw;
  }
  choosing_ = false;
  workspace_.lastRegionType = choice.number;
  return choice.confirmed;
}

int RegionMarker::SelectedPosition() const {
  return PositionOfId(workspace_.selectedRegion.regionID);
}

bool RegionMarker::SelectionIsCurrent() const {
  const Region& selected = workspace_.selectedRegion;
  const int position = SelectedPosition();
  const auto& regions = workspace_.canvasAnnotation.regions;
  if (position < 0 || position >= static_cast<int>(regions.size())) return false;
  const Region& there = regions[position];
  return there.regionID == selected.regionID && there.regionPoints == selected.regionPoints;
}

Status RegionMarker::ShowRegions() {
  if (workspace_.imageGrid.empty()) return Status::Ok();
  const Status shown = window_.Show(
      workspace_.windowName, drawn_.Draw(workspace_.imageGrid, workspace_.canvasAnnotation));
  window_.SetTitle(workspace_.windowName, ImageWindowTitle(workspace_));
  return shown;
}

void RegionMarker::TakeDrawnCanvas(const cv::Mat& picture) {
  drawn_.Adopt(workspace_.imageGrid, workspace_.canvasAnnotation, picture);
}

void RegionMarker::Redraw(Marker marker, cv::Point at, const Region& region) {
  if (marker == Marker::kNone) {
    ShowRegions();
    return;
  }
  cv::Mat image = drawn_.Draw(workspace_.imageGrid, workspace_.canvasAnnotation);
  if (image.empty()) return;
  switch (marker) {
    case Marker::kNone: break;  // shown above
    case Marker::kCornerDot:
      cv::circle(image, at, 1, kCornerDotColour, 2, cv::LINE_8, 0);
      break;
    case Marker::kSelection:
      cv::rectangle(image, MarkerRectangle(region), kSelectionColour, 3, cv::LINE_8, 0);
      break;
    case Marker::kRetype:
      cv::rectangle(image, MarkerRectangle(region), kRetypeColour, 3, cv::LINE_8, 0);
      break;
  }
  // A window that cannot show the picture leaves nothing to tell the user
  // about the edit itself, which is kept.
  window_.Show(workspace_.windowName, image);
  window_.SetTitle(workspace_.windowName, ImageWindowTitle(workspace_));
}

}  // namespace veld
