// The marker's editing of a box where it stands: drags of the selected box's
// handles and inside, the live box of a pending corner, the keys that nudge,
// walk, copy, paste, duplicate and retype.
#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <opencv2/imgproc.hpp>
#include <string>
#include <utility>

#include "marking/region_marker.h"
#include "marking/region_order.h"
#include "model/region_types.h"
#include "views/draw_regions.h"
#include "views/grid_layout.h"

namespace veld {

namespace {

// How far, in window pixels, a held left button moves before its press is
// taken for a drag rather than a click: a hand that clicks trembles.
constexpr int kDragStart = 3;
// Half the side of a handle's square as drawn, in window pixels.
constexpr int kHandleHalf = 3;

}  // namespace

// Zero takes the plural, so Counted(0, "moved") reads "0 regions moved" and only 1 gives "1 region
// moved".
std::string RegionMarker::Counted(int n, const std::string& what) {
  return std::to_string(n) + (n == 1 ? " region " : " regions ") + what;
}

// Eight handles sit on the corners and the edge midpoints, clockwise from the top left. The
// midpoints use whole division: a box at x 10 with width 25 has its middle handles at x 22.
void RegionMarker::DrawSelection(cv::Mat& image, const cv::Rect& box) {
  cv::rectangle(image, box, kSelectionColour, 3, cv::LINE_8, 0);
  const int l = box.x, t = box.y, r = box.x + box.width, b = box.y + box.height;
  const int mx = l + box.width / 2, my = t + box.height / 2;
  const cv::Point handles[] = {{l, t}, {mx, t}, {r, t}, {r, my}, {r, b}, {mx, b}, {l, b}, {l, my}};
  for (const cv::Point& p : handles) {
    const cv::Rect square(p.x - kHandleHalf, p.y - kHandleHalf, 2 * kHandleHalf + 1,
                          2 * kHandleHalf + 1);
    cv::rectangle(image, square, kSelectionColour, cv::FILLED, cv::LINE_8, 0);
    cv::rectangle(image, square, cv::Scalar(0, 0, 0, 0), 1, cv::LINE_8, 0);
  }
}

// How many image pixels one window pixel covers, on each axis. A view has one scale for both axes,
// so a scale of 0.5 gives 2 and 2. In the grid a page fills its cell, so the axes can differ: a
// 2000 by 3000 page in a 500 by 600 cell gives 4 across and 5 down.
cv::Point2d RegionMarker::ImagePerView(int page) const {
  if (view_) return cv::Point2d(1.0 / view_->scale(), 1.0 / view_->scale());
  const GridLayout layout = ComputeGridLayout(ShownPages().tiles);
  const cv::Size size = document_.page(page).image.size();
  // Without this, a layout with no room for cells would divide by zero; one to one is the
  // fallback.
  if (layout.cellWidth <= 0 || layout.cellHeight <= 0) return cv::Point2d(1.0, 1.0);
  return cv::Point2d(static_cast<double>(size.width) / layout.cellWidth,
                     static_cast<double>(size.height) / layout.cellHeight);
}

cv::Rect RegionMarker::ImageBoxInWindow(int page, const cv::Rect& box) const {
  if (view_) return BoxInView(*view_, box);
  // Where the canvas draws a region of these image points.
  const CanvasPages shown = ShownPages();
  // The box is wrapped in a region without type or id so that it goes through the same mapping as
  // the drawn regions. The tile index counts from the first page shown, hence the subtraction.
  const Region drawn("", "",
                     RegionOnCanvas(Region("", "", BoxCorners(box.tl(), box.br())),
                                    page - shown.first, shown.tiles,
                                    document_.page(page).image.size()));
  return MarkerRectangle(drawn);
}

// The result is in the points the marker is drawn in: image points with a view open, canvas points
// in the grid. Callers that need window points must still convert it in the view case. A reference
// out of range, or a page not on the canvas, gives an empty box.
cv::Rect RegionMarker::EditBox(RegionRef ref) {
  if (ref.page < 0 || ref.page >= document_.pageCount()) return cv::Rect();
  const Page& page = document_.page(ref.page);
  if (ref.position < 0 || ref.position >= static_cast<int>(page.regions.size())) return cv::Rect();
  const Region& region = page.regions[ref.position];
  cv::Rect box;
  if (view_) {
    BoundingBox(region.regionPoints, &box);
  } else {
    const CanvasPages shown = ShownPages();
    if (!shown.Shows(ref.page)) return cv::Rect();
    BoundingBox(RegionOnCanvas(region, ref.page - shown.first, shown.tiles, page.image.size()),
                &box);
  }
  return box;
}

cv::Rect RegionMarker::SelectedBoxInWindow() {
  const RegionRef ref = selection();
  if (!ref.valid()) return cv::Rect();
  const cv::Rect box = EditBox(ref);
  return view_ ? BoxInView(*view_, box) : box;
}

// Only records the press; the region stays as it is until the pointer has moved far enough and the
// button is released. The box is kept in image points as it stood at the press, because every
// later step of the drag is worked out from it. A press that hits no part of the box leaves press_
// untouched.
void RegionMarker::TakePress(cv::Point window) {
  if ((state_ != kSelected && state_ != kRemarkPending) || !SelectionIsCurrent()) return;
  const BoxPart part = BoxPartAt(SelectedBoxInWindow(), window);
  cv::Rect box;
  const Region& region = document_.page(selected_.page).regions[selected_.position];
  if (part == BoxPart::kNone || !BoundingBox(region.regionPoints, &box)) return;
  press_.held = true;
  press_.at = window;
  press_.part = part;
  press_.ref = selected_;
  press_.box = box;
}

// Measured from the press each time, never from the last step, so rounding does not pile up over a
// long drag and the box depends only on where the pointer is now.
cv::Rect RegionMarker::DraggedImageBox() {
  const cv::Point delta = ImageDelta(pointer_ - press_.at, ImagePerView(press_.ref.page));
  return DraggedBox(press_.box, press_.part, delta, document_.page(press_.ref.page).image.size());
}

// Returns true when the movement belonged to a held press or a pending corner, false when there
// was nothing here for it. A held press is looked at first, so no live box is drawn during a drag.
bool RegionMarker::OnPointerMoved() {
  FollowPages();
  if (press_.held) {
    // A cancelled drag stays held until the button comes up, so its remaining movement is
    // swallowed here without drawing.
    if (press_.cancelled) return true;
    if (!press_.dragging) {
      const cv::Point moved = pointer_ - press_.at;
      // The larger axis counts, not the distance: a move of (2, 2) is still a click, (3, 0) starts
      // a drag.
      if (std::max(std::abs(moved.x), std::abs(moved.y)) < kDragStart) return true;
      // The selection can change between the press and this point; a drag must not start on a
      // region that is no longer the selected one.
      if (!SelectionIsCurrent() || !(selected_ == press_.ref)) {
        press_ = Press();
        return false;
      }
      // The click began a re-mark; the drag takes its place.
      press_.dragging = true;
      state_ = kSelected;
      firstCorner_ = cv::Point(-1, -1);
    }
    // A group is drawn shifted by an offset, in image pixels; a single region gets its finished
    // box, in the points the marker is drawn in.
    if (press_.group) {
      Redraw(Marker::kGroup, DraggedImageBox().tl() - press_.box.tl());
      return true;
    }
    const cv::Rect box = DraggedImageBox();
    Redraw(Marker::kSelection, cv::Point(), view_ ? box : ImageBoxInWindow(press_.ref.page, box));
    return true;
  }
  // A re-mark needs its selected region to be still there, while a new region depends on none.
  const bool pending =
      state_ == kNewRegionPending || (state_ == kRemarkPending && SelectionIsCurrent());
  if (!pending) return false;
  // The box the next click would make, drawn as it will be.
  std::vector<cv::Point> corners;
  // When the two corners make no box, only the dot at the first corner is drawn. Corners 0 and 2
  // are opposite each other, which is enough for the rectangle.
  if (Box(firstCorner_, ToSurface(pointer_.x, pointer_.y), &corners)) {
    Redraw(Marker::kLiveBox, firstCorner_, cv::Rect(corners[0], corners[2]));
  } else {
    Redraw(Marker::kCornerDot, firstCorner_);
  }
  return true;
}

void RegionMarker::OnLeftReleased() {
  FollowPages();
  const Press press = press_;
  if (!press.held) return;
  // Must come before press_ is cleared, since DraggedImageBox reads the press.
  const cv::Rect box = press.dragging && !press.cancelled ? DraggedImageBox() : cv::Rect();
  press_ = Press();
  if (press.group) {
    if (!GroupIsCurrent()) return;
    if (!press.dragging) {
      // A click on one region of the group selects it alone.
      ShowSelected(RegionRef{press.ref.page, press.member});
    } else if (!press.cancelled &&
               !EditGroup(box.tl() - press.box.tl(), {}, BoxKey::kMove, 0, true,
                          Counted(static_cast<int>(group_.size()), "moved"))) {
      ShowGroup(press.ref.page, group_);
    }
    return;
  }
  if (!press.dragging || press.cancelled) return;
  // The document may have changed while the button was held, so the edit goes ahead only if the
  // pressed region is still the selected one.
  if (!SelectionIsCurrent() || !(selected_ == press.ref)) return;
  // A drag that ends where it began changes nothing, but the marker is redrawn to replace the one
  // drawn during the drag.
  if (!ApplyBox(box, press.part == BoxPart::kInside ? "moved" : "resized", true)) {
    ShowSelected(press.ref);
  }
}

// Returns false, with the document untouched, when the region has no bounding box or the new box
// equals the old. Otherwise the points are carried over from the old box to the new one and type
// and id are kept. ShowSelected comes last and reads the box back from the document, so the marker
// shows the result after any snapping.
bool RegionMarker::ApplyBox(const cv::Rect& box, const std::string& news, bool snap) {
  const RegionRef ref = selected_;
  const Region& region = document_.page(ref.page).regions[ref.position];
  cv::Rect old;
  if (!BoundingBox(region.regionPoints, &old) || box == old) return false;
  Region edited(region.regionType, region.regionID, PointsInBox(region.regionPoints, old, box));
  if (snap) edited = SnappedIfOn(ref.page, std::move(edited));
  document_.ChangeRegion(ref.page, ref.position, std::move(edited));
  Tell(news);
  ShowSelected(ref);
  return true;
}

void RegionMarker::ShowSelected(RegionRef ref) {
  Select(ref);
  Redraw(Marker::kSelection, cv::Point(), EditBox(ref));
}

// Only stores the text. CopyRegions, which redraws nothing, therefore calls Retitle after it.
void RegionMarker::Tell(std::string news) { titleOptions_.news = std::move(news); }

// The step is given in window pixels and turned into image pixels along the axis of the direction:
// 1 pixel at a view scale of 0.25 asks NudgeStep for 4. The news keeps the window figure.
bool RegionMarker::NudgeSelection(cv::Point direction, BoxKey key, int viewPixels) {
  FollowPages();
  if (choosing_ || document_.empty() || press_.dragging) return false;
  if (state_ != kSelected || !SelectionIsCurrent()) return false;
  const cv::Point2d perView = ImagePerView(selected_.page);
  const int step = NudgeStep(viewPixels * (direction.x != 0 ? perView.x : perView.y));
  const cv::Size page = document_.page(selected_.page).image.size();
  const char* verb = key == BoxKey::kMove ? "moved " : key == BoxKey::kGrow ? "grown " : "shrunk ";
  const std::string news = verb + std::to_string(viewPixels) + " px";
  if (GroupIsCurrent()) {
    // Moved together, as far as the page lets the whole group go; sized each.
    const cv::Rect all = GroupImageBox();
    const cv::Point shift = KeyedBox(all, direction, BoxKey::kMove, step, page).tl() - all.tl();
    return EditGroup(shift, direction, key, step, false, news);
  }
  const Region& region = document_.page(selected_.page).regions[selected_.position];
  cv::Rect old;
  if (!BoundingBox(region.regionPoints, &old)) return false;
  return ApplyBox(KeyedBox(old, direction, key, step, page), news);
}

void RegionMarker::ScrollToSelection() {
  if (!view_) return;
  const cv::Rect box = BoxInView(*view_, EditBox(selected_));
  const cv::Rect window(cv::Point(0, 0), view_->viewSize());
  // A box wholly inside the window needs no scrolling. One larger than the window can never pass
  // this test, so it is centred every time.
  if ((box & window) == box) return;
  const cv::Point centre(box.x + box.width / 2, box.y + box.height / 2);
  // With a window of 800 by 600 and the box centred at (900, 300), the pan is (500, 0).
  view_->Pan(centre - cv::Point(window.width / 2, window.height / 2));
}

bool RegionMarker::SelectNext(int by) {
  FollowPages();
  if (choosing_ || document_.empty()) return false;
  // With a view open the walk stays on its page; in the grid, -1 stands in place of a page.
  const std::vector<RegionRef> order = RegionOrder(document_, view_ ? view_->page() : -1);
  const RegionRef current = selection();
  const RegionRef next = StepInOrder(order, current, by);
  if (!next.valid()) return false;
  press_ = Press();
  firstCorner_ = cv::Point(-1, -1);
  // Select must precede ScrollToSelection, which reads selected_.
  Select(next);
  ScrollToSelection();
  const auto at = std::find(order.begin(), order.end(), next) - order.begin();
  Tell("region " + std::to_string(at + 1) + " of " + std::to_string(order.size()));
  Redraw(Marker::kSelection, cv::Point(), EditBox(next));
  return true;
}

// Can be negative in the grid, when the pointer is over no page; callers must check before using
// it.
int RegionMarker::PageInView() const {
  if (view_) return view_->page();
  return PageUnderPointer();
}

// Takes the group if there is one, else the selected region, else all regions of the page in view.
// Returns how many were copied; with none, the earlier copy is kept because copied_ is cleared
// only afterwards.
int RegionMarker::CopyRegions() {
  FollowPages();
  if (choosing_ || document_.empty()) return 0;
  std::vector<Region> from;
  if (GroupIsCurrent()) {
    CopyGroup(&from);
  } else if (state_ == kSelected && SelectionIsCurrent()) {
    from.push_back(document_.page(selected_.page).regions[selected_.position]);
  } else if (PageInView() >= 0) {
    from = document_.page(PageInView()).regions;
  }
  if (from.empty()) return 0;
  // A copy is a new region: it keeps no place in a file, nor canvas points.
  copied_.clear();
  for (const Region& region : from) {
    copied_.emplace_back(region.regionType, "", region.regionPoints);
  }
  const int n = static_cast<int>(copied_.size());
  Tell(Counted(n, "copied"));
  Retitle();
  return n;
}

int RegionMarker::PasteRegions() {
  FollowPages();
  if (choosing_ || document_.empty() || copied_.empty()) return 0;
  const int page = PageInView();
  if (page < 0) return 0;
  const cv::Size size = document_.page(page).image.size();
  std::vector<Region> pasted;
  for (const Region& region : copied_) {
    pasted.emplace_back(region.regionType, "", PointsOnPage(region.regionPoints, {0, 0}, size));
  }
  // Read before the regions are added, since they go on at the end: three pasted onto a page of
  // five take positions 5, 6 and 7, and those become the selection.
  const int first = static_cast<int>(document_.page(page).regions.size());
  const int n = static_cast<int>(pasted.size());
  document_.AddRegions(page, std::move(pasted));
  EndAnyMark();
  Tell(Counted(n, "pasted"));
  if (n == 1) {
    ShowSelected(RegionRef{page, first});
  } else {
    std::vector<int> positions(n);
    std::iota(positions.begin(), positions.end(), first);
    ShowGroup(page, std::move(positions));
  }
  return n;
}

// Each axis is converted by itself, so the copy appears shifted about equally both ways even where
// the grid scales a page unevenly.
cv::Point RegionMarker::DuplicateOffset(int page) const {
  const cv::Point2d perView = ImagePerView(page);
  return cv::Point(NudgeStep(kDuplicateOffset * perView.x), NudgeStep(kDuplicateOffset * perView.y));
}

bool RegionMarker::DuplicateSelection() {
  FollowPages();
  if (choosing_ || document_.empty() || press_.dragging) return false;
  if (state_ != kSelected || !SelectionIsCurrent()) return false;
  if (GroupIsCurrent()) return DuplicateGroup();
  const RegionRef ref = selected_;
  const Page& page = document_.page(ref.page);
  const cv::Point offset = DuplicateOffset(ref.page);
  const Region& region = page.regions[ref.position];
  // The size before adding is the position of the copy. Neither page nor region is read again once
  // AddRegion has run.
  const int at = static_cast<int>(page.regions.size());
  document_.AddRegion(
      ref.page,
      Region(region.regionType, "", PointsOnPage(region.regionPoints, offset, page.image.size())));
  Tell("duplicated");
  ShowSelected(RegionRef{ref.page, at});
  return true;
}

bool RegionMarker::RetypeSelection(int typeNumber) {
  FollowPages();
  if (choosing_ || document_.empty() || press_.dragging) return false;
  if (state_ != kSelected || !SelectionIsCurrent()) return false;
  // Type numbers count from 1, so kRegionTypeCount itself is allowed.
  if (typeNumber < 1 || typeNumber > kRegionTypeCount) return false;
  const RegionRef ref = selected_;
  const std::string type = RegionTypeName(typeNumber);
  if (GroupIsCurrent()) {
    if (!RetypeGroup(type)) return false;
    lastRegionType_ = typeNumber;
    return true;
  }
  if (!MayRetypeSelection(type)) {
    // Kept from dropping what its file holds; the regions may have changed.
    if (SelectionIsCurrent()) {
      ShowSelected(ref);
    } else {
      state_ = kIdle;
      Redraw(Marker::kNone);
    }
    return false;
  }
  // Remembered only once the retype is going ahead, so a refused one leaves the last type as it
  // was.
  lastRegionType_ = typeNumber;
  document_.RetypeRegion(ref.page, ref.position, type);
  Tell("retyped " + type);
  ShowSelected(ref);
  return true;
}

// Undoes one layer per call: a running drag first, then the pending corner of a re-mark, then
// whatever EndMark ends. The document is not changed during a drag, so redrawing the marker is
// enough to put things back.
bool RegionMarker::CancelInnermost() {
  FollowPages();
  if (choosing_ || document_.empty()) return false;
  if (press_.held && press_.dragging && !press_.cancelled) {
    press_.cancelled = true;
    if (press_.group && GroupIsCurrent()) {
      ShowGroup(press_.ref.page, group_);
    } else if (SelectionIsCurrent()) {
      ShowSelected(press_.ref);
    } else {
      EndAnyMark();
      Redraw(Marker::kNone);
    }
    return true;
  }
  // Drops a press that never became a drag, or whose drag was already cancelled; its release then
  // finds nothing held and does nothing.
  press_ = Press();
  if (state_ == kRemarkPending && SelectionIsCurrent()) {
    // The corner goes; the region it was for stays selected.
    state_ = kSelected;
    firstCorner_ = cv::Point(-1, -1);
    Redraw(Marker::kSelection, cv::Point(), EditBox(selected_));
    return true;
  }
  return EndMark();
}

BoxPart RegionMarker::PartUnderPointer() {
  FollowPages();
  // During a drag the pressed part is reported wherever the pointer has gone, even off the box.
  if (press_.held && press_.dragging && !press_.cancelled) return press_.part;
  if (choosing_ || document_.empty() || state_ != kSelected || !SelectionIsCurrent()) {
    return BoxPart::kNone;
  }
  if (GroupIsCurrent()) {
    // A group is moved whole from inside any of its regions.
    return GroupMemberAt(pointer_) >= 0 ? BoxPart::kInside : BoxPart::kNone;
  }
  return BoxPartAt(SelectedBoxInWindow(), pointer_);
}

}  // namespace veld
