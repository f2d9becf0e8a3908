#include "marking/region_marker.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string>

#include <opencv2/imgproc.hpp>

#include "views/draw_regions.h"
#include "model/region_types.h"
#include "views/window_title.h"
#include "views/grid_layout.h"
#include "views/ink_box.h"
#include "model/region_ids.h"
#include "views/split_regions.h"

namespace veld {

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
  if (event == kMouseMove) pointer_ = cv::Point(x, y);
  if (choosing_) return;  // a type dialog of an earlier event is still open
  if (event != kLeftButtonDown && event != kRightButtonDown && event != kMiddleButtonDown) {
    return;
  }
  if (workspace_.imageGrid.empty()) return;  // nothing is shown to click on
  pointer_ = cv::Point(x, y);
  DropStaleView();
  int& state = workspace_.clickState;
  if ((state == kSelected || state == kRemarkPending) && !SelectionIsCurrent()) {
    state = kIdle;
  }
  const cv::Point at = ToSurface(x, y);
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
    const int hit = RegionAt(at);
    if (hit < 0) return;
    workspace_.clickState = kSelected;
    workspace_.selectedRegion = regions[hit];
    Redraw(Marker::kSelection, at, regions[hit]);
  } else if (event == kRightButtonDown) {
    // A box begun off every page would belong to no image and be saved nowhere.
    if (!StartsBox(at)) return;
    workspace_.clickState = kNewRegionPending;
    workspace_.firstCorner = at;
    Redraw(Marker::kCornerDot, at);
  }
}

void RegionMarker::OnSelected(int event, cv::Point at) {
  if (event == kLeftButtonDown) {
    if (!StartsBox(at)) return;  // the selection stays
    workspace_.firstCorner = at;
    Redraw(Marker::kCornerDot, at);
    workspace_.clickState = kRemarkPending;
  } else if (event == kRightButtonDown) {
    // Any region under the click is deleted, not only the selected one.
    const int hit = RegionAt(at);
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
  if (!Box(workspace_.firstCorner, at, &corners)) return;
  const bool confirmed = ChooseType();
  workspace_.clickState = kIdle;
  if (confirmed && SelectionIsCurrent()) {
    RemarkBox(SelectedPosition(), RegionTypeName(workspace_.lastRegionType), std::move(corners));
  }
  Redraw(Marker::kNone);
}

void RegionMarker::OnNewRegionPending(int event, cv::Point at) {
  if (event != kRightButtonDown) return;  // the pending corner stays
  std::vector<cv::Point> corners;
  if (!Box(workspace_.firstCorner, at, &corners)) return;
  const bool confirmed = ChooseType();
  workspace_.clickState = kIdle;
  if (confirmed) AddBox(RegionTypeName(workspace_.lastRegionType), std::move(corners));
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
  DropStaleView();
  const Status shown = window_.Show(workspace_.windowName, Picture());
  window_.SetTitle(workspace_.windowName,
                   ImageWindowTitle(workspace_, view_ ? &*view_ : nullptr));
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
  DropStaleView();
  cv::Mat image = Picture();
  if (image.empty()) return;
  DrawMarker(image, marker, at, region);
  // A window that cannot show the picture leaves nothing to tell the user
  // about the edit itself, which is kept.
  ShowPicture(image);
}

void RegionMarker::ShowPicture(const cv::Mat& picture) {
  window_.Show(workspace_.windowName, picture);
  window_.SetTitle(workspace_.windowName,
                   ImageWindowTitle(workspace_, view_ ? &*view_ : nullptr));
}

cv::Mat RegionMarker::Picture() {
  if (!view_) return drawn_.Draw(workspace_.imageGrid, workspace_.canvasAnnotation);
  return picture_.Draw(workspace_.imageGrid.images[view_->page()], *view_,
                       RegionsOnPage(workspace_.canvasAnnotation, workspace_.imageGrid,
                                     view_->page()));
}

void RegionMarker::DrawMarker(cv::Mat& image, Marker marker, cv::Point at, const Region& region) {
  if (!view_) {
    switch (marker) {
      case Marker::kNone: break;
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
    return;
  }
  // The page view: `at` is an image pixel, and the region's box is taken in
  // that page's pixels.
  const auto boxInView = [&] {
    const int page = view_->page();
    Region inImage = region;
    if (PageOfRegion(region, workspace_.imageGrid) == page) {
      inImage.regionPoints = RegionPointsInImage(region, workspace_.imageGrid, page);
    }
    return BoxInView(*view_, MarkerRectangle(inImage));
  };
  switch (marker) {
    case Marker::kNone: break;
    case Marker::kCornerDot:
      cv::circle(image, view_->PixelCentreInView(at), 2, kCornerDotColour, 2, cv::LINE_8, 0);
      break;
    case Marker::kSelection:
      cv::rectangle(image, boxInView(), kSelectionColour, 3, cv::LINE_8, 0);
      break;
    case Marker::kRetype:
      cv::rectangle(image, boxInView(), kRetypeColour, 3, cv::LINE_8, 0);
      break;
  }
}

cv::Point RegionMarker::ToSurface(int x, int y) const {
  return view_ ? view_->ViewToImage(cv::Point(x, y)) : cv::Point(x, y);
}

int RegionMarker::RegionAt(cv::Point at) const {
  if (!view_) return FindRegionIndexAt(at.x, at.y, workspace_.canvasAnnotation);
  return FindPageRegionAt(
      at, RegionsOnPage(workspace_.canvasAnnotation, workspace_.imageGrid, view_->page()));
}

bool RegionMarker::StartsBox(cv::Point at) const {
  if (!view_) return PageAt(at, workspace_.imageGrid.size()) >= 0;
  return cv::Rect(cv::Point(0, 0), view_->imageSize()).contains(at);
}

bool RegionMarker::Box(cv::Point first, cv::Point second, std::vector<cv::Point>* corners) const {
  if (!view_) return MarkBox(first, second, workspace_.imageGrid.size(), corners);
  return MarkPageBox(first, second, view_->imageSize(), corners);
}

void RegionMarker::AddBox(std::string type, std::vector<cv::Point> corners) {
  if (!view_) {
    regions_.Add(std::move(type), std::move(corners));
  } else {
    regions_.AddExact(std::move(type), view_->page(), std::move(corners));
  }
}

void RegionMarker::RemarkBox(int position, std::string type, std::vector<cv::Point> corners) {
  if (!view_) {
    regions_.Remark(position, std::move(type), std::move(corners));
  } else {
    regions_.RemarkExact(position, std::move(type), view_->page(), std::move(corners));
  }
}

void RegionMarker::EndAnyMark() {
  // A corner or a selection of one surface means nothing on the other.
  workspace_.clickState = kIdle;
  workspace_.firstCorner = cv::Point(-1, -1);
}

void RegionMarker::DropStaleView() {
  if (!view_) return;
  const ImageGrid& grid = workspace_.imageGrid;
  if (grid.size() == viewGridSize_ && view_->page() < grid.size() &&
      grid.images[view_->page()].data == viewPageData_) {
    return;
  }
  view_.reset();
  picture_.Clear();
  EndAnyMark();
}

int RegionMarker::PageUnderPointer() const {
  if (view_) return -1;
  return PageAt(pointer_, workspace_.imageGrid.size());
}

bool RegionMarker::EnterPageView(int page, cv::Size screenArea) {
  DropStaleView();
  const ImageGrid& grid = workspace_.imageGrid;
  if (choosing_ || view_ || page < 0 || page >= grid.size() || screenArea.width <= 0 ||
      screenArea.height <= 0) {
    return false;
  }
  view_.emplace(page, grid.images[page].size(), screenArea);
  viewGridSize_ = grid.size();
  viewPageData_ = grid.images[page].data;
  pointer_ = cv::Point(-1, -1);
  EndAnyMark();
  ShowRegions();
  return true;
}

bool RegionMarker::LeavePageView() {
  DropStaleView();
  if (choosing_ || !view_) return false;
  view_.reset();
  picture_.Clear();
  pointer_ = cv::Point(-1, -1);
  EndAnyMark();
  ShowRegions();
  return true;
}

const PageView* RegionMarker::pageView() {
  DropStaleView();
  return view_ ? &*view_ : nullptr;
}

bool RegionMarker::ZoomAt(int steps, cv::Point around) {
  DropStaleView();
  if (!view_ || !view_->Zoom(steps, around)) return false;
  RedrawKeepingMarker();
  return true;
}

bool RegionMarker::Zoom(int steps) {
  DropStaleView();
  if (!view_) return false;
  const cv::Size size = view_->viewSize();
  const bool inWindow = cv::Rect(cv::Point(0, 0), size).contains(pointer_);
  return ZoomAt(steps, inWindow ? pointer_ : cv::Point(size.width / 2, size.height / 2));
}

bool RegionMarker::Pan(cv::Point delta) {
  DropStaleView();
  if (!view_ || !view_->Pan(delta)) return false;
  RedrawKeepingMarker();
  return true;
}

void RegionMarker::RedrawKeepingMarker() {
  // Zooming and moving change what is seen, not the state: a pending corner
  // or a selection stays, and so does its marker.
  switch (workspace_.clickState) {
    case kSelected:
      if (SelectionIsCurrent()) {
        Redraw(Marker::kSelection, cv::Point(), workspace_.selectedRegion);
        return;
      }
      break;
    case kNewRegionPending:
    case kRemarkPending:
      Redraw(Marker::kCornerDot, workspace_.firstCorner);
      return;
    default: break;
  }
  Redraw(Marker::kNone);
}

bool RegionMarker::SnapSelection() {
  DropStaleView();
  if (choosing_ || workspace_.imageGrid.empty() || workspace_.clickState != kSelected ||
      !SelectionIsCurrent()) {
    return false;
  }
  const int position = SelectedPosition();
  const ImageGrid& grid = workspace_.imageGrid;
  const Region& region = workspace_.canvasAnnotation.regions[position];
  const int page = PageOfRegion(region, grid);
  cv::Rect box, ink;
  if (page < 0 || !BoundingBox(RegionPointsInImage(region, grid, page), &box) ||
      !SnapToInk(grid.images[page], box, &ink)) {
    return false;
  }
  regions_.RemarkExact(position, region.regionType, page, BoxCorners(ink.tl(), ink.br()));
  // Undo and redo end a selection; a change made here keeps it on the region.
  workspace_.clickState = kSelected;
  workspace_.selectedRegion = workspace_.canvasAnnotation.regions[position];
  Redraw(Marker::kSelection, cv::Point(), workspace_.selectedRegion);
  return true;
}

}  // namespace veld
