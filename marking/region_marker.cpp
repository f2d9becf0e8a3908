#include "marking/region_marker.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string>
#include <utility>

#include <opencv2/imgproc.hpp>

#include "marking/window_title.h"
#include "model/decode_scale.h"
#include "model/region_types.h"
#include "views/draw_regions.h"
#include "views/grid_layout.h"
#include "views/ink_box.h"
#include "views/page_regions.h"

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

RegionMarker::RegionMarker(Document& document, TypeChooser& chooser, RetypeQuestion& retype,
                           ImageWindow& window, DecodedPageCache* pixels)
    : document_(document),
      chooser_(chooser),
      retype_(retype),
      window_(window),
      pixels_(pixels),
      pagesRevision_(document.pagesRevision()) {}

int RegionMarker::state() const {
  // Marks made on another tiling end with it, also before the next event.
  return pagesRevision_ == document_.pagesRevision() ? state_ : kIdle;
}

cv::Point RegionMarker::firstCorner() const {
  return pagesRevision_ == document_.pagesRevision() ? firstCorner_ : cv::Point(-1, -1);
}

RegionRef RegionMarker::selection() const {
  return (state() == kSelected || state() == kRemarkPending) && SelectionIsCurrent() ? selected_
                                                                                     : RegionRef();
}

cv::Rect RegionMarker::SelectedBoxOnSurface() {
  FollowPages();
  const RegionRef ref = selection();
  return ref.valid() ? BoxOnSurface(ref) : cv::Rect();
}

void RegionMarker::OnMouse(int event, int x, int y) {
  if (event == kMouseMove) pointer_ = cv::Point(x, y);
  if (choosing_) return;  // a type dialog of an earlier event is still open
  // Movements draw a drag or a live box; a release ends a drag.
  if (event == kMouseMove && !document_.empty()) {
    OnPointerMoved();
    return;
  }
  if (event == kLeftButtonUp && !document_.empty()) {
    pointer_ = cv::Point(x, y);
    OnLeftReleased();
    return;
  }
  if (event != kLeftButtonDown && event != kRightButtonDown && event != kMiddleButtonDown) {
    return;
  }
  if (document_.empty()) return;  // nothing is shown to click on
  pointer_ = cv::Point(x, y);
  FollowPages();
  if ((state_ == kSelected || state_ == kRemarkPending) && !SelectionIsCurrent()) {
    state_ = kIdle;
  }
  const cv::Point at = ToSurface(x, y);
  // A press on a region of a group may move them all; elsewhere it ends the
  // group and is a click as in the idle state.
  if (event == kLeftButtonDown && !order_.shown() && OnGroupPress(cv::Point(x, y))) return;
  const int before = state_;
  press_ = Press();
  if (OnOrderClick(event, at)) return;
  switch (state_) {
    case kIdle: OnIdle(event, at); break;
    case kSelected: OnSelected(event, at); break;
    case kRemarkPending: OnRemarkPending(event, at); break;
    case kNewRegionPending: OnNewRegionPending(event, at); break;
    default: state_ = kIdle; break;  // not a state of this machine
  }
  // A click that selected, or began a re-mark, may go on into a drag.
  if (event == kLeftButtonDown && (before == kIdle || before == kSelected)) {
    TakePress(cv::Point(x, y));
  }
}

void RegionMarker::OnIdle(int event, cv::Point at) {
  if (event == kLeftButtonDown) {
    if (document_.regionCount() == 0) return;
    const RegionRef hit = RegionAt(at);
    if (!hit.valid()) return;
    Select(hit);
    Redraw(Marker::kSelection, at, EditBox(hit));
  } else if (event == kRightButtonDown) {
    // A box begun off every page would belong to no image and be saved nowhere.
    if (!StartsBox(at)) return;
    state_ = kNewRegionPending;
    firstCorner_ = at;
    Redraw(Marker::kCornerDot, at);
  }
}

void RegionMarker::OnSelected(int event, cv::Point at) {
  if (event == kLeftButtonDown) {
    if (!StartsBox(at)) return;  // the selection stays
    firstCorner_ = at;
    Redraw(Marker::kCornerDot, at);
    state_ = kRemarkPending;
  } else if (event == kRightButtonDown) {
    // Any region under the click is deleted, not only the selected one.
    const RegionRef hit = RegionAt(at);
    if (hit.valid()) document_.EraseRegion(hit.page, hit.position);
    state_ = kIdle;
    Redraw(Marker::kNone);
  } else if (event == kMiddleButtonDown) {
    const cv::Rect box = BoxOnSurface(selected_);
    const bool group = GroupIsCurrent();
    const bool confirmed = ChooseType();
    if (group && confirmed && GroupIsCurrent()) {
      RetypeGroup(ChosenTypeName());
      return;
    }
    state_ = kIdle;
    // Cancelled, or the regions changed while the dialog was open, or kept
    // from dropping what their file holds.
    const std::string type = ChosenTypeName();
    if (!confirmed || !SelectionIsCurrent() || !MayRetypeSelection(type)) {
      Redraw(Marker::kNone);
      return;
    }
    // A retype changes the type only: a loaded region keeps its points as read.
    document_.RetypeRegion(selected_.page, selected_.position, type);
    Redraw(Marker::kRetype, at, box);
  }
}

void RegionMarker::OnRemarkPending(int event, cv::Point at) {
  if (event != kLeftButtonDown) return;  // the pending corner stays
  std::vector<cv::Point> corners;
  if (!Box(firstCorner_, at, &corners)) return;
  const bool confirmed = ChooseType();
  state_ = kIdle;
  const std::string type = ChosenTypeName();
  // Marked on its own page, the region keeps its place in its file and
  // changes its type there; on another page it is a new one.
  int page = -1;
  BoxRegion(corners, &page);
  if (confirmed && SelectionIsCurrent() && (page != selected_.page || MayRetypeSelection(type))) {
    RemarkBox(selected_, type, corners);
  }
  Redraw(Marker::kNone);
}

void RegionMarker::OnNewRegionPending(int event, cv::Point at) {
  if (event != kRightButtonDown) return;  // the pending corner stays
  std::vector<cv::Point> corners;
  if (!Box(firstCorner_, at, &corners)) return;
  const bool confirmed = ChooseType();
  state_ = kIdle;
  if (confirmed) AddBox(ChosenTypeName(), corners);
  Redraw(Marker::kNone);
}

bool RegionMarker::EndMark() {
  FollowPages();
  if (choosing_ || state_ == kIdle) return false;
  EndAnyMark();
  Redraw(Marker::kNone);
  return true;
}

void RegionMarker::ForgetMark() {
  if (!choosing_) EndAnyMark();
}

bool RegionMarker::DeleteSelection() {
  FollowPages();
  if (choosing_ || document_.empty() || state_ != kSelected) return false;
  if (GroupIsCurrent()) return DeleteGroup();
  state_ = kIdle;
  const bool current = SelectionIsCurrent();
  if (current) document_.EraseRegion(selected_.page, selected_.position);
  Redraw(Marker::kNone);
  return current;
}

bool RegionMarker::Undo() {
  if (choosing_ || !document_.Undo()) return false;
  // A selection or a first corner taken before may name what is gone.
  EndAnyMark();
  Redraw(Marker::kNone);
  return true;
}

bool RegionMarker::Redo() {
  if (choosing_ || !document_.Redo()) return false;
  EndAnyMark();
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
  lastRegionType_ = choice.number;
  lastTypeName_ = std::move(choice.typeName);
  return choice.confirmed;
}

std::string RegionMarker::ChosenTypeName() const {
  return lastTypeName_.empty() ? RegionTypeName(lastRegionType_) : lastTypeName_;
}

bool RegionMarker::MayRetypeSelection(const std::string& type) {
  if (!SelectionIsCurrent()) return false;
  const Region& region = document_.page(selected_.page).regions[selected_.position];
  // The regions may have changed while the question was open.
  return MayRetype(region, type) && SelectionIsCurrent();
}

bool RegionMarker::MayRetype(const Region& region, const std::string& type) {
  if (region.regionType == type) return true;
  // Events are ignored while the question is open, as during a type choice.
  choosing_ = true;
  bool may = false;
  try {
    may = retype_.MayRetype(region, type);
  } catch (...) {
    choosing_ = false;
    throw;
  }
  choosing_ = false;
  return may;
}

void RegionMarker::Select(RegionRef ref) {
  group_.clear();
  groupPoints_.clear();
  state_ = kSelected;
  selected_ = ref;
  selectedPoints_ = document_.page(ref.page).regions[ref.position].regionPoints;
}

bool RegionMarker::SelectionIsCurrent() const {
  const RegionRef ref = selected_;
  if (ref.page < 0 || ref.page >= document_.pageCount()) return false;
  const auto& regions = document_.page(ref.page).regions;
  if (ref.position < 0 || ref.position >= static_cast<int>(regions.size())) return false;
  return regions[ref.position].regionPoints == selectedPoints_;
}

Status RegionMarker::ShowRegions() {
  if (document_.empty()) return Status::Ok();
  FollowPages();
  const Status shown = window_.Show(kImageWindowName, Picture());
  window_.SetTitle(kImageWindowName,
                   Title());
  PrefetchBeside();
  return shown;
}

void RegionMarker::Redraw(Marker marker, cv::Point at, cv::Rect box) {
  if (marker == Marker::kNone) {
    ShowRegions();
    return;
  }
  cv::Mat image = Picture();
  if (image.empty()) return;
  DrawMarker(image, marker, at, box);
  // A window that cannot show the picture leaves nothing to tell the user
  // about the edit itself, which is kept.
  ShowPicture(image);
}

void RegionMarker::ShowPicture(const cv::Mat& picture) {
  window_.Show(kImageWindowName, picture);
  window_.SetTitle(kImageWindowName,
                   Title());
  PrefetchBeside();
}

cv::Mat RegionMarker::Picture() {
  cv::Mat picture = view_ ? PageViewShown() : drawn_.Draw(Canvas().Grid(document_, pixels_),
                                                             Canvas().Regions(document_).annotation);
  if (view_ && order_.shown() && !picture.empty()) {
    // PageViewShown gives a copy: the kept picture stays without the order.
    DrawReadingOrder(picture, *view_, document_.page(view_->page()).regions,
                     document_.RegionsInOrder(view_->page()));
  }
  if (overlay_ != nullptr && !picture.empty()) {
    overlay_->DrawOver(picture, document_, view_ ? &*view_ : nullptr, ShownPages());
  }
  return picture;
}

std::string RegionMarker::Title() {
  std::string title =
      ImageWindowTitle(document_, GroupIsCurrent() ? kGroupHint : state_,
                       view_ ? &*view_ : nullptr, Titled());
  if (overlay_ != nullptr) {
    const std::string part = overlay_->TitlePart(document_);
    if (!part.empty()) title += " - " + part;
  }
  return title;
}

cv::Mat RegionMarker::PageViewShown() {
  // The page's decode first: a new one lets go of the picture kept.
  const PagePixels& shown = ViewPixels();
  // Kept while the regions and the view stay: a drag redraws only its box.
  if (viewBase_.empty() || viewBaseRevision_ != document_.revision() ||
      viewBasePage_ != view_->page() || viewBaseZoom_ != view_->zoomStep() ||
      viewBasePan_ != view_->pan()) {
    const Page& page = document_.page(view_->page());
    const cv::Mat none;
    viewBase_ = picture_.Draw(shown.pixels ? *shown.pixels : none, LevelOfScale(shown.scale),
                              *view_, page.regions);
    viewBaseRevision_ = document_.revision();
    viewBasePage_ = view_->page();
    viewBaseZoom_ = view_->zoomStep();
    viewBasePan_ = view_->pan();
  }
  return viewBase_.clone();
}

const PagePixels& RegionMarker::ViewPixels() {
  const int page = view_->page();
  const int wanted = std::min(PageViewPicture::LevelFor(*view_), LevelOfScale(ImageScale::kEighth));
  const PageImage& image = document_.page(page).image;
  if (viewPixelsPage_ == page) {
    // What is held serves when it is the level wanted, or finer and the
    // wanted one would have to be decoded first (zoomed out again).
    if (viewPixelsLevel_ == wanted) return viewPixels_;
    if (viewPixelsLevel_ < wanted && viewPixels_.pixels &&
        !(pixels_ != nullptr && pixels_->Holds(image.path, ScaleOfLevel(wanted)))) {
      return viewPixels_;
    }
  }
  LetGoOfViewPixels();
  viewPixelsPage_ = page;
  viewPixelsLevel_ = wanted;
  // A page that cannot be read is shown grey, with its regions; it is tried
  // again when it is shown anew.
  GetPagePixels(pixels_, image, ScaleOfLevel(wanted), &viewPixels_);
  if (viewPixels_.pixels) viewPixelsLevel_ = LevelOfScale(viewPixels_.scale);
  prefetchBeside_ = true;
  return viewPixels_;
}

void RegionMarker::PrefetchBeside() {
  if (!prefetchBeside_ || !view_) return;
  prefetchBeside_ = false;
  // Asked once the page is on the screen, so that decoding them does not
  // take the processor from drawing it.
  const int page = view_->page();
  for (int beside : {page + 1, page - 1}) {
    if (beside >= 0 && beside < document_.pageCount()) {
      PrefetchPagePixels(pixels_, document_.page(beside).image, ScaleOfLevel(viewPixelsLevel_));
    }
  }
}

void RegionMarker::LetGoOfViewPixels() {
  picture_.Clear();
  viewBase_.release();
  viewPixels_ = PagePixels();
  viewPixelsPage_ = -1;
  viewPixelsLevel_ = -1;
}

void RegionMarker::DrawMarker(cv::Mat& image, Marker marker, cv::Point at, const cv::Rect& box) {
  if (!view_) {
    switch (marker) {
      case Marker::kNone: break;
      case Marker::kCornerDot:
        cv::circle(image, at, 1, kCornerDotColour, 2, cv::LINE_8, 0);
        break;
      case Marker::kSelection:
        DrawSelection(image, box);
        break;
      case Marker::kRetype:
        cv::rectangle(image, box, kRetypeColour, 3, cv::LINE_8, 0);
        break;
      case Marker::kLiveBox:
        cv::rectangle(image, box, kBoxColour, 2, cv::LINE_8, 0);
        cv::circle(image, at, 1, kCornerDotColour, 2, cv::LINE_8, 0);
        break;
      case Marker::kGroup:
        DrawGroup(image, at);
        break;
    }
    return;
  }
  // The page view: `at` is an image pixel, and the box is in the page's pixels.
  switch (marker) {
    case Marker::kNone: break;
    case Marker::kCornerDot:
      cv::circle(image, view_->PixelCentreInView(at), 2, kCornerDotColour, 2, cv::LINE_8, 0);
      break;
    case Marker::kSelection:
      DrawSelection(image, BoxInView(*view_, box));
      break;
    case Marker::kRetype:
      cv::rectangle(image, BoxInView(*view_, box), kRetypeColour, 3, cv::LINE_8, 0);
      break;
    case Marker::kLiveBox:
      cv::rectangle(image, BoxInView(*view_, box), kBoxColour, 2, cv::LINE_8, 0);
      cv::circle(image, view_->PixelCentreInView(at), 2, kCornerDotColour, 2, cv::LINE_8, 0);
      break;
    case Marker::kGroup:  // `at` is the shift of a drag, in image pixels
      DrawGroup(image, at);
      break;
  }
}

cv::Point RegionMarker::ToSurface(int x, int y) const {
  return view_ ? view_->ViewToImage(cv::Point(x, y)) : cv::Point(x, y);
}

RegionRef RegionMarker::RegionAt(cv::Point at) {
  if (!view_) {
    const CanvasRegions& shown = Canvas().Regions(document_);
    const int index = FindRegionIndexAt(at.x, at.y, shown.annotation);
    return index < 0 ? RegionRef() : shown.refs[index];
  }
  const int page = view_->page();
  const int position = FindPageRegionAt(at, document_.page(page).regions);
  return position < 0 ? RegionRef() : RegionRef{page, position};
}

cv::Rect RegionMarker::BoxOnSurface(RegionRef ref) {
  if (ref.page < 0 || ref.page >= document_.pageCount()) return cv::Rect();
  const Page& page = document_.page(ref.page);
  if (ref.position < 0 || ref.position >= static_cast<int>(page.regions.size())) return cv::Rect();
  const Region& region = page.regions[ref.position];
  if (view_) return MarkerRectangle(region);
  const CanvasPages shown = ShownPages();
  if (!shown.Shows(ref.page)) return cv::Rect();
  return MarkerRectangle(Region(region.regionType, region.regionID,
                                RegionOnCanvas(region, ref.page - shown.first, shown.tiles,
                                               page.image.size())));
}

bool RegionMarker::StartsBox(cv::Point at) const {
  if (!view_) {
    const CanvasPages shown = ShownPages();
    return shown.PageOfCell(PageAt(at, shown.tiles)) >= 0;
  }
  return cv::Rect(cv::Point(0, 0), view_->imageSize()).contains(at);
}

bool RegionMarker::Box(cv::Point first, cv::Point second, std::vector<cv::Point>* corners) const {
  if (!view_) return MarkBox(first, second, ShownPages().tiles, corners);
  return MarkPageBox(first, second, view_->imageSize(), corners);
}

Region RegionMarker::BoxRegion(const std::vector<cv::Point>& corners, int* page) const {
  if (view_) {
    *page = view_->page();
    return Region("", "", corners);
  }
  // Converted into the page's pixels once, here, where it was marked.
  const CanvasPages shown = ShownPages();
  const int cell = PageAt(corners.front(), shown.tiles);
  *page = shown.PageOfCell(cell);
  return CanvasBoxOnPage(corners, cell, shown.tiles, document_.page(*page).image.size());
}

void RegionMarker::AddBox(std::string type, const std::vector<cv::Point>& corners) {
  int page = -1;
  Region region = BoxRegion(corners, &page);
  region.regionType = std::move(type);
  document_.AddRegion(page, SnappedIfOn(page, std::move(region)));
}

void RegionMarker::RemarkBox(RegionRef ref, std::string type,
                             const std::vector<cv::Point>& corners) {
  int page = -1;
  Region region = BoxRegion(corners, &page);
  region.regionType = std::move(type);
  region = SnappedIfOn(page, std::move(region));
  if (page == ref.page) {
    document_.ChangeRegion(ref.page, ref.position, std::move(region));
    return;
  }
  // Marked anew on another page: it belongs to that page now.
  document_.MoveRegion(ref.page, ref.position, page, std::move(region));
}

void RegionMarker::EndAnyMark() {
  // A corner or a selection of one surface means nothing on the other.
  state_ = kIdle;
  firstCorner_ = cv::Point(-1, -1);
  selected_ = RegionRef();
  selectedPoints_.clear();
  group_.clear();
  groupPoints_.clear();
  press_ = Press();
}

void RegionMarker::FollowPages() {
  if (pagesRevision_ == document_.pagesRevision()) return;
  pagesRevision_ = document_.pagesRevision();
  // A corner taken on the old tiling lies elsewhere on the new one.
  EndAnyMark();
  if (view_) {
    view_.reset();
    LetGoOfViewPixels();
  }
  if (document_.empty()) drawn_.Clear();
  inkThreshold_.Forget();
}

int RegionMarker::PageUnderPointer() const {
  if (view_) return -1;
  const CanvasPages shown = ShownPages();
  return shown.PageOfCell(PageAt(pointer_, shown.tiles));
}

int RegionMarker::PageForKey() const {
  return view_ ? view_->page() : PageUnderPointer();
}

bool RegionMarker::EnterPageView(int page, cv::Size screenArea) {
  FollowPages();
  if (choosing_ || view_ || page < 0 || page >= document_.pageCount() || screenArea.width <= 0 ||
      screenArea.height <= 0) {
    return false;
  }
  view_.emplace(page, document_.page(page).image.size(), screenArea);
  screenArea_ = screenArea;
  pointer_ = cv::Point(-1, -1);
  EndAnyMark();
  ShowRegions();
  return true;
}

bool RegionMarker::LeavePageView() {
  FollowPages();
  if (choosing_ || !view_) return false;
  // Back on the sheet of the page last seen, where the user is in the job.
  if (sheets_) sheet_ = view_->page() / kSheetPages;
  view_.reset();
  LetGoOfViewPixels();
  pointer_ = cv::Point(-1, -1);
  EndAnyMark();
  ShowRegions();
  return true;
}

TitleOptions RegionMarker::Titled() const {
  TitleOptions options = titleOptions_;
  if (sheets_ && document_.pageCount() > kSheetPages) {
    options.sheet = ShownPages().first / kSheetPages;
    options.sheets = SheetCount(document_.pageCount());
  }
  return options;
}

CanvasPages RegionMarker::ShownPages() const {
  if (!sheets_ || document_.pageCount() <= kSheetPages) return AllPages(document_.pageCount());
  return Sheet(document_.pageCount(), sheet_);
}

CanvasView& RegionMarker::Canvas() {
  canvas_.SetPages(ShownPages());
  return canvas_;
}

void RegionMarker::SetSheets(bool on) {
  if (sheets_ == on) return;
  sheets_ = on;
  sheet_ = 0;
  EndAnyMark();
}

bool RegionMarker::TurnSheet(PageTurn turn) {
  const int sheets = SheetCount(document_.pageCount());
  if (!sheets_ || sheets <= 1) return false;
  int sheet = sheet_;
  switch (turn) {
    case PageTurn::kNext: sheet = std::min(sheet + 1, sheets - 1); break;
    case PageTurn::kPrevious: sheet = std::max(sheet - 1, 0); break;
    case PageTurn::kFirst: sheet = 0; break;
    case PageTurn::kLast: sheet = sheets - 1; break;
  }
  if (sheet == sheet_) return false;
  sheet_ = sheet;
  // A corner taken on one sheet lies on another page on the next.
  EndAnyMark();
  ShowRegions();
  return true;
}

bool RegionMarker::ShowSheetOf(int page) {
  FollowPages();
  if (choosing_ || view_ || !sheets_ || document_.pageCount() <= kSheetPages || page < 0 ||
      page >= document_.pageCount()) {
    return false;
  }
  if (page / kSheetPages != sheet_) {
    sheet_ = page / kSheetPages;
    EndAnyMark();
  }
  ShowRegions();
  return true;
}

bool RegionMarker::TurnPage(PageTurn turn) {
  FollowPages();
  if (choosing_) return false;
  if (!view_) return TurnSheet(turn);
  const int last = document_.pageCount() - 1;
  int page = view_->page();
  switch (turn) {
    case PageTurn::kNext: page = std::min(page + 1, last); break;
    case PageTurn::kPrevious: page = std::max(page - 1, 0); break;
    case PageTurn::kFirst: page = 0; break;
    case PageTurn::kLast: page = last; break;
  }
  if (page == view_->page()) return false;
  view_.emplace(page, document_.page(page).image.size(), screenArea_);
  LetGoOfViewPixels();
  pointer_ = cv::Point(-1, -1);
  EndAnyMark();
  ShowRegions();
  return true;
}

void RegionMarker::SetTitleOptions(TitleOptions options) {
  titleOptions_ = std::move(options);
  Retitle();
}

void RegionMarker::Retitle() {
  if (document_.empty()) return;
  FollowPages();
  window_.SetTitle(kImageWindowName,
                   Title());
}

const PageView* RegionMarker::pageView() {
  FollowPages();
  return view_ ? &*view_ : nullptr;
}

bool RegionMarker::ZoomAt(int steps, cv::Point around) {
  FollowPages();
  if (!view_ || !view_->Zoom(steps, around)) return false;
  RedrawKeepingMarker();
  return true;
}

bool RegionMarker::Zoom(int steps) {
  FollowPages();
  if (!view_) return false;
  const cv::Size size = view_->viewSize();
  const bool inWindow = cv::Rect(cv::Point(0, 0), size).contains(pointer_);
  return ZoomAt(steps, inWindow ? pointer_ : cv::Point(size.width / 2, size.height / 2));
}

bool RegionMarker::Pan(cv::Point delta) {
  FollowPages();
  if (!view_ || !view_->Pan(delta)) return false;
  RedrawKeepingMarker();
  return true;
}

void RegionMarker::RedrawKeepingMarker() {
  // Zooming and moving change what is seen, not the state: a pending corner
  // or a selection stays, and so does its marker.
  switch (state_) {
    case kSelected:
      if (GroupIsCurrent()) {
        Redraw(Marker::kGroup, cv::Point(0, 0));
        return;
      }
      if (SelectionIsCurrent()) {
        Redraw(Marker::kSelection, cv::Point(), EditBox(selected_));
        return;
      }
      break;
    case kNewRegionPending:
    case kRemarkPending:
      Redraw(Marker::kCornerDot, firstCorner_);
      return;
    default: break;
  }
  Redraw(Marker::kNone);
}

bool RegionMarker::SnapSelection() {
  FollowPages();
  if (choosing_ || document_.empty() || state_ != kSelected || !SelectionIsCurrent()) {
    return false;
  }
  if (GroupIsCurrent()) return SnapGroup();
  const RegionRef ref = selected_;
  std::optional<Region> tight =
      SnappedToInk(ref.page, document_.page(ref.page).regions[ref.position]);
  if (!tight) return false;
  document_.ChangeRegion(ref.page, ref.position, std::move(*tight));
  // Undo and redo end a selection; a change made here keeps it on the region.
  Select(ref);
  Redraw(Marker::kSelection, cv::Point(), EditBox(ref));
  return true;
}

}  // namespace veld
