// The mouse state machine of the image window: select, mark, re-mark, retype
// and delete regions, on the tiled canvas or in the page view. It owns the
// marking state (the click state, the pending first corner, the selection,
// the last chosen type) and the two views; it changes regions only through
// the document's edits.
#ifndef VELD_MARKING_REGION_MARKER_H_
#define VELD_MARKING_REGION_MARKER_H_

#include <optional>

#include <opencv2/core.hpp>

#include "marking/box_edit.h"
#include "marking/click_state.h"
#include "marking/picture_overlay.h"
#include "marking/reading_order_mode.h"
#include "marking/retype_question.h"
#include "marking/type_chooser.h"
#include "marking/window_title.h"
#include "model/document.h"
#include "model/decoded_page_cache.h"
#include "model/page_pixels.h"
#include "views/canvas_view.h"
#include "views/drawn_canvas_cache.h"
#include "views/image_window.h"
#include "views/ink_box.h"
#include "views/page_view.h"
#include "views/page_view_picture.h"

namespace veld {

// Mouse event kinds, with the values of the image window's callback.
inline constexpr int kMouseMove = 0;
inline constexpr int kLeftButtonDown = 1;
inline constexpr int kRightButtonDown = 2;
inline constexpr int kMiddleButtonDown = 3;
inline constexpr int kLeftButtonUp = 4;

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
  // regions goes through the edits of `document`. `retype` is asked before
  // every change of a region's type (a retype, or a re-mark on its page with
  // another type) and may keep the region as it is.
  // `pixels`, when given, is where the views take the pixels of pages that
  // do not hold their own (pages opened with a cache: OpenPageImage); the
  // marker holds a page's decode only while it shows it, and asks for the
  // next and the previous page's ahead in the page view.
  RegionMarker(Document& document, TypeChooser& chooser, RetypeQuestion& retype,
               ImageWindow& window, DecodedPageCache* pixels = nullptr);

  // The marking state, for the drawing, the title and the type dialog's
  // place: the click state; the pending first corner in the pixels of the
  // surface clicks work on (canvas pixels, or the page view's image
  // pixels); the selected region (an invalid ref when none); and the number
  // of the type chosen last (-2 before any choice, -1 for none clicked).
  int state() const;
  cv::Point firstCorner() const;
  RegionRef selection() const;
  // Every region selected: the selection alone, or after a paste or a
  // duplicate of several regions all of them, on one page (the selection is
  // the first of them). Empty when nothing is selected.
  std::vector<RegionRef> SelectedRegions() const;
  int lastRegionType() const { return lastRegionType_; }
  // The selected region's marker rectangle on the surface; empty when
  // nothing is selected.
  cv::Rect SelectedBoxOnSurface();
  // The tiled canvas of the document's pages as the window shows it, and
  // its regions in canvas pixels.
  const ImageGrid& canvasGrid() { return Canvas().Grid(document_, pixels_); }
  const CanvasRegions& canvasRegions() { return Canvas().Regions(document_); }
  // The pages the tiled canvas shows: all of them, or with sheets on and
  // more pages than a sheet holds, the sheet shown (first, then as turned).
  CanvasPages ShownPages() const;
  // Sheets for a job too large to tile readably (see CanvasPages); off, the
  // canvas tiles every page. Starts on the first sheet.
  void SetSheets(bool on);

  // Handles one mouse event at window pixel (x, y): a canvas pixel on the
  // tiled canvas; in the page view a view pixel, taken to the image pixel it
  // shows, on which the state machine then works exactly as on the canvas,
  // with that page's regions only. A movement is remembered as where the
  // pointer is. Left, right and middle
  // button presses drive the state machine; every other event is ignored, as
  // is every event while a type choice of an earlier event is still open and
  // every event while no image is open. A selection that no longer names the
  // region it was taken from (the regions were replaced or reset meanwhile)
  // is dropped first: the event is then handled as in the idle state.
  // A first corner (of a new box or of a re-mark) on no page is ignored; a
  // second corner that would make a box no click can hit leaves the mark
  // pending. A cancelled type choice changes no region and ends in idle, and
  // so does a change of type that the RetypeQuestion keeps from happening.
  void OnMouse(int event, int x, int y);

  // Ends a pending first corner or a selection (the user pressed Escape),
  // changing no region, and redraws without markers. Returns whether there
  // was anything to end; does nothing while a type choice is open.
  bool EndMark();
  // Ends a pending first corner or a selection without redrawing: the
  // regions were replaced by a command (an annotation file loaded).
  void ForgetMark();

  // Deletes the selected region (the Delete key). Returns whether one was
  // deleted; ends the selection in any case. Does nothing but in the
  // selected state, and while a type choice is open.
  bool DeleteSelection();

  // Undo and redo of the last change to the regions (see Document), redrawn,
  // ending a pending corner or a selection. False when there was nothing to
  // take, or a type choice is open.
  bool Undo();
  bool Redo();

  // Shows the canvas with exactly the regions the document holds and no
  // marker, as after any finished edit, and the state in the window's title;
  // in the page view, that page's part as the view shows it. Does nothing
  // while no image is open. Fails with the window's reason.
  Status ShowRegions();

  // The page under the pointer on the tiled canvas (the last movement the
  // window reported); -1 off every page, and in the page view.
  int PageUnderPointer() const;
  // The page a key means (D drafts it): the page view's page, or the page
  // under the pointer on the tiled canvas; -1 for none.
  int PageForKey() const;
  // Shows page `page` alone, fitted into `screenArea` (view pixels), ending
  // a pending corner or a selection. False, changing nothing, for no page of
  // the grid, while a type choice is open, or in the page view already.
  bool EnterPageView(int page, cv::Size screenArea);
  // Back to the tiled canvas, ending a pending corner or a selection. False
  // when the page view was not shown, or a type choice is open.
  bool LeavePageView();
  // Which page a page turn shows: the next or the previous one, the first
  // or the last.
  enum class PageTurn { kNext, kPrevious, kFirst, kLast };
  // Shows another page in the page view, fitted into the screen area the
  // view was entered with (EnterPageView), ending a pending corner or a
  // selection; on the tiled canvas with sheets, another sheet. False,
  // changing nothing, on a canvas without sheets, while a type choice is
  // open, or when the turn leads to the page or sheet shown already (the
  // next one of the last, the first one of the first).
  bool TurnPage(PageTurn turn);
  // On the tiled canvas in sheets, shows the sheet that holds page `page`
  // (ending a pending corner or a selection when it is another) and draws
  // anew. False, changing nothing, in the page view, on a canvas without
  // sheets, while a type choice is open, or for no page of the document.
  bool ShowSheetOf(int page);
  // The page view shown, or null on the tiled canvas. The page view ends by
  // itself when pages were opened or closed since it was entered, and so do
  // a pending corner and a selection.
  const PageView* pageView();
  // Zooms the page view by `steps` around view pixel `around`, or around the
  // pointer when it is in the window and else the window's centre; moves it
  // by `delta` view pixels. Redrawn; false when nothing changed or no page
  // view is shown.
  bool ZoomAt(int steps, cv::Point around);
  bool Zoom(int steps);
  bool Pan(cv::Point delta);

  // How the window's title tells of the session (ImageWindowTitle): a
  // job's counts, and the news of the last save. Retitles the window at
  // once when an image is open.
  void SetTitleOptions(TitleOptions options);
  // Puts the title of the state as it is on the window, without drawing.
  void Retitle();

  // Draws `overlay` (not owned; null for none) over every picture after the
  // regions and markers, and adds its part to the title. Not redrawn here.
  void SetOverlay(PictureOverlay* overlay) { overlay_ = overlay; }

  // Shrinks the selected region to the box of the ink inside it on its page
  // at full resolution (SnapToInk), as one step that undo takes back: the
  // region keeps its type, id and place and gets the ink's image points. It
  // stays selected. False when nothing is selected, a type choice is open,
  // or the box holds no ink (it then stays as it is).
  bool SnapSelection();
  // Whether a box is snapped to its ink by itself as it is marked, re-marked,
  // resized or moved by a drag, in the same step (the settings' `snap`).
  // Off at the start. Nudges are not snapped: a one-pixel step would undo
  // itself.
  void SetSnapEdits(bool on) { snapEdits_ = on; }

  // Editing a box where it stands (region_marker_edits.cpp). Each change is
  // one step that undo takes back, goes through the document's edits, keeps
  // the region selected and tells in the title what it did. All do nothing
  // (false) while a type choice is open or no image is shown.
  //
  // The arrow keys on the selected region: moves it by `viewPixels` pixels
  // of the view in `direction` ((-1, 0), (1, 0), (0, -1) or (0, 1)), or
  // grows or shrinks it on that side (KeyedBox). False when nothing is
  // selected (the arrows then pan) or the box could not change.
  bool NudgeSelection(cv::Point direction, BoxKey key, int viewPixels);
  // Selects the next (`by` +1) or previous (-1) region in RegionOrder: of
  // the page shown in the page view, which scrolls to it; of all pages on
  // the tiled canvas. False when there is no region to select.
  bool SelectNext(int by);
  // Keeps a copy of the selected region, or with nothing selected of every
  // region of the page in view (the page view's, or the page under the
  // pointer), for PasteRegions. Returns how many were copied.
  int CopyRegions();
  // Puts the copies onto the page in view at the same image position,
  // clipped to the page, as one step; one pasted region is selected.
  // Returns how many were pasted (0: nothing copied, or no page in view).
  int PasteRegions();
  // A copy of the selected region, a little offset, selected in its place.
  bool DuplicateSelection();
  // Gives the selected region type `typeNumber` (1..17) without the type
  // dialog, asking the RetypeQuestion as a retype does; it stays selected.
  bool RetypeSelection(int typeNumber);
  // Cancels the innermost of what is going on, changing no region: a drag
  // (the box goes back), else a pending corner (a re-mark's leaves its
  // region selected), else a selection. False when there was none.
  bool CancelInnermost();
  // What a left drag from the pointer would take of the selected box (for
  // the pointer's shape): the part a drag holds while it runs, kNone when
  // nothing is selected or the pointer is off the box.
  BoxPart PartUnderPointer();

  // The reading order in the page view (marking/region_marker_order.cpp):
  // shows it or stops showing it (the O key; it stays shown across pages),
  // redrawn; false on the tiled canvas or while a type choice is open.
  bool ToggleReadingOrder();
  bool ReadingOrderShown() const { return order_.shown(); }
  // Puts the selected region first or last in its page's order (Ctrl+Home,
  // Ctrl+End), and orders the page shown by its columns (Shift+O), each as
  // one step; false when nothing changed.
  bool PutSelectionInOrder(bool first);
  bool OrderPageByColumns();

 private:
  // A left click on a region while the page view shows the order: selects
  // it and gives it its place (ReadingOrderMode::Click). False for a click
  // the state machine takes.
  bool OnOrderClick(int event, cv::Point at);
  enum class Marker { kNone, kCornerDot, kSelection, kRetype, kLiveBox, kGroup };

  void OnIdle(int event, cv::Point at);
  void OnSelected(int event, cv::Point at);
  void OnRemarkPending(int event, cv::Point at);
  void OnNewRegionPending(int event, cv::Point at);

  // Runs the type choice and records its number in lastRegionType; true when
  // the user confirmed it.
  bool ChooseType();
  // The type name of the last choice.
  std::string ChosenTypeName() const;
  // Whether the selected region may become of type `type`: asks the
  // RetypeQuestion when the type changes. False, too, when the selection
  // names no region any more.
  bool MayRetypeSelection(const std::string& type);
  // Whether `region` may become of type `type`: true at once for its own
  // type, else the RetypeQuestion's answer, events ignored while it is open.
  bool MayRetype(const Region& region, const std::string& type);
  bool SelectionIsCurrent() const;
  void Select(RegionRef ref);
  void Redraw(Marker marker, cv::Point at = cv::Point(), cv::Rect box = cv::Rect());
  // The picture with the regions and no marker: the canvas, or the page view,
  // with the overlay over it.
  cv::Mat Picture();
  // The window's title of the state as it is, with the overlay's part.
  std::string Title();
  // Redraws with the marker of the click state (a zoom or a pan).
  void RedrawKeepingMarker();
  // Draws `marker` onto `picture` in the window's pixels: `at` is a point and
  // `box` a rectangle of the surface the clicks work on.
  void DrawMarker(cv::Mat& picture, Marker marker, cv::Point at, const cv::Rect& box);
  void ShowPicture(const cv::Mat& picture);

  // The surface clicks work on: canvas pixels, or the page view's image
  // pixels. These answer for either.
  bool InPageView() const { return view_.has_value(); }
  cv::Point ToSurface(int x, int y) const;
  RegionRef RegionAt(cv::Point at);
  // The marker rectangle of region `ref` on the surface.
  cv::Rect BoxOnSurface(RegionRef ref);
  bool StartsBox(cv::Point at) const;
  bool Box(cv::Point first, cv::Point second, std::vector<cv::Point>* corners) const;
  void AddBox(std::string type, const std::vector<cv::Point>& corners);
  void RemarkBox(RegionRef ref, std::string type, const std::vector<cv::Point>& corners);
  // The region a box of surface corners `corners` is, and its page.
  Region BoxRegion(const std::vector<cv::Point>& corners, int* page) const;
  void EndAnyMark();
  // Ends the marks and the page view when pages were opened or closed.
  void FollowPages();
  // The page view's page decoded at the level its zoom needs, from what is
  // held when it serves; asks for the pages beside it ahead.
  const PagePixels& ViewPixels();
  void LetGoOfViewPixels();
  // The page view's picture of its page and regions, kept while they stay.
  cv::Mat PageViewShown();
  // The canvas view, showing ShownPages().
  CanvasView& Canvas();
  // The title's options with the sheet shown.
  TitleOptions Titled() const;
  bool TurnSheet(PageTurn turn);
  // Asks for the pages beside the one in view ahead, once after it changed.
  void PrefetchBeside();

  // A selection of several regions (region_marker_group.cpp): pasted or
  // duplicated together, they stay selected together until a click, Tab,
  // Escape or any edit but theirs selects otherwise. Each key and drag that
  // edits the selection edits all of them, as one step.
  bool GroupIsCurrent() const;
  // Selects the regions at `positions` of `page` together (at least two),
  // and redraws with their markers.
  void ShowGroup(int page, std::vector<int> positions);
  // The box of image pixels that holds every region of the group.
  cv::Rect GroupImageBox() const;
  // A left press while a group is selected: inside one of its regions it
  // may become a drag of them all; elsewhere the group ends and the press is
  // taken as a click in the idle state. True when it was taken here.
  bool OnGroupPress(cv::Point window);
  // Moves every region of the group by `shift` image pixels, or with
  // `key` kGrow or kShrink changes each one's side as KeyedBox does, as one
  // step; snapped when `snap`. False when nothing changed.
  bool EditGroup(cv::Point shift, cv::Point direction, BoxKey key, int step, bool snap,
                 const std::string& news);
  // The group's Delete, Ctrl+C, Ctrl+D, Alt+letter and S.
  bool DeleteGroup();
  void CopyGroup(std::vector<Region>* into) const;
  bool DuplicateGroup();
  bool RetypeGroup(const std::string& type);
  bool SnapGroup();
  // The position of the group's region under window pixel `window`
  // (strictly inside its box), or -1.
  int GroupMemberAt(cv::Point window) const;
  // Draws each region of the group moved by `shift` image pixels.
  void DrawGroup(cv::Mat& image, cv::Point shift);
  // `region` (on page `page`) as a box of the ink inside its box, found at
  // full resolution (SnapToInk, with the page's kept threshold), with its
  // type and id. None when the page's pixels cannot be had or the box holds
  // no ink.
  std::optional<Region> SnappedToInk(int page, const Region& region);
  // `region` (on page `page`) shrunk to its ink when snapping edits is on
  // and the box holds ink; else as it is.
  Region SnappedIfOn(int page, Region region);

  // The editing of boxes where they stand (region_marker_edits.cpp).
  // A left press that may become a drag of the selected box, after the
  // state machine has handled it as a click.
  void TakePress(cv::Point window);
  // A movement while the left button is held (a drag), or while a corner is
  // pending (the live box). True when it was handled.
  bool OnPointerMoved();
  // The left button's release: a drag ends in its edit.
  void OnLeftReleased();
  // The box the running drag makes, in image pixels.
  cv::Rect DraggedImageBox();
  // Puts `box` (image pixels) in place of the selected region's box as one
  // step, its points following (PointsInBox); keeps it selected, redraws
  // and tells `news`. False when the box stays as it was.
  // Snapped to its ink first when `snap` and snapping edits is on.
  bool ApplyBox(const cv::Rect& box, const std::string& news, bool snap = false);
  // Image pixels per window pixel on page `page`, along each axis.
  cv::Point2d ImagePerView(int page) const;
  // The box of image pixels `box` of page `page` in window pixels.
  cv::Rect ImageBoxInWindow(int page, const cv::Rect& box) const;
  // The box a selection shows and its handles edit: the bounding box of
  // region `ref` on the surface (for a box, its marker rectangle).
  cv::Rect EditBox(RegionRef ref);
  // The selected region's EditBox in window pixels.
  cv::Rect SelectedBoxInWindow();
  // The page the keys' copies and pastes go to; -1 for none.
  int PageInView() const;
  // Selects `ref` and redraws with its selection marker.
  void ShowSelected(RegionRef ref);
  // Scrolls the page view to show the selected region, if it is not in sight.
  void ScrollToSelection();
  void Tell(std::string news);
  // Where a duplicate of a region of page `page` lies from it, in image
  // pixels: kDuplicateOffset pixels of the view.
  cv::Point DuplicateOffset(int page) const;
  // "1 region pasted", "3 regions moved": `n` regions and what was done.
  static std::string Counted(int n, const std::string& what);
  // How far from its region a duplicate lies, in pixels of the view.
  static constexpr int kDuplicateOffset = 10;
  // Draws the selection rectangle `box` (window pixels) with its handles.
  static void DrawSelection(cv::Mat& image, const cv::Rect& box);

  // A left press held since it was taken, that moved into a drag of `part`
  // of the selected box when the pointer went farther than a few pixels.
  struct Press {
    bool held = false;
    bool dragging = false;
    bool cancelled = false;  // Escape during the drag: the rest is ignored
    cv::Point at;            // window pixels
    BoxPart part = BoxPart::kNone;
    RegionRef ref;
    cv::Rect box;            // the region's box when pressed, image pixels
                             // (of the whole group when `group`)
    bool group = false;      // a press on a region of a selected group
    int member = -1;         // which region of the page it was on
  };
  Press press_;
  // What CopyRegions kept, in the image pixels of the page it came from.
  std::vector<Region> copied_;
  // The page view's picture with the regions, kept while neither the
  // regions nor the view change, so that a drag redraws only its box.
  cv::Mat viewBase_;
  std::uint64_t viewBaseRevision_ = 0;
  int viewBasePage_ = -1, viewBaseZoom_ = -1;
  cv::Point viewBasePan_;

  Document& document_;
  TypeChooser& chooser_;
  RetypeQuestion& retype_;
  ImageWindow& window_;
  int state_ = kIdle;
  cv::Point firstCorner_{-1, -1};
  RegionRef selected_;
  // The selected region's points when it was selected: a selection whose
  // region has changed since (an undo, a load) names nothing any more.
  std::vector<cv::Point> selectedPoints_;
  // A selection of several: the positions on the selection's page of every
  // region selected (the selection's own first), and their points when
  // selected. Empty for a selection of one.
  std::vector<int> group_;
  std::vector<std::vector<cv::Point>> groupPoints_;
  bool snapEdits_ = false;
  int lastRegionType_ = -2;
  // The last type chosen when it is none of the seventeen (a type set's
  // own, "list-item"); empty otherwise.
  std::string lastTypeName_;
  CanvasView canvas_;
  // The canvas with the regions on it, drawn again only where they changed.
  DrawnCanvasCache drawn_;
  bool choosing_ = false;
  std::optional<PageView> view_;
  cv::Size screenArea_;  // where the page view was entered, for page turns
  TitleOptions titleOptions_;
  PageViewPicture picture_;
  DecodedPageCache* pixels_;
  // The decode of the page in view, held while it is shown (so that the
  // cache keeps it), and which page and level it is of.
  PagePixels viewPixels_;
  int viewPixelsPage_ = -1;
  int viewPixelsLevel_ = -1;
  bool prefetchBeside_ = false;
  bool sheets_ = false;
  int sheet_ = 0;
  // The ink threshold of the page last snapped on, kept while the pages stay.
  KeptInkThreshold inkThreshold_;
  // The pages the marks and the page view were made on.
  std::uint64_t pagesRevision_ = 0;
  cv::Point pointer_{-1, -1};  // window pixels, from the last movement
  PictureOverlay* overlay_ = nullptr;
  ReadingOrderMode order_;
};

}  // namespace veld

#endif  // VELD_MARKING_REGION_MARKER_H_
