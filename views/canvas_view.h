// The tiled canvas as a view of the document: the pages tiled by the grid
// layout rule, and the way between canvas pixels and each page's own pixels.
// It holds no regions of its own: what it draws it works out from the
// document each time the document has changed.
#ifndef VELD_VIEWS_CANVAS_VIEW_H_
#define VELD_VIEWS_CANVAS_VIEW_H_

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "model/decoded_page_cache.h"
#include "model/document.h"
#include "model/records.h"

namespace veld {

// One region of the document: its page and its position there.
struct RegionRef {
  int page = -1;
  int position = -1;

  bool valid() const { return page >= 0 && position >= 0; }
  bool operator==(const RegionRef& other) const {
    return page == other.page && position == other.position;
  }
};

// The regions of a document as the canvas shows them: in canvas pixels,
// page by page in page order, each page's in its order, with the ids
// "0", "1", ... across all of them; refs[i] names the region shown as
// annotation.regions[i].
struct CanvasRegions {
  ImageAnnotation annotation;
  std::vector<RegionRef> refs;
};

// Where region `region` of page `page` (of `imageSize` pixels) lies on a
// canvas of `pageCount` pages: the canvas points it was marked at when it
// was marked on a canvas of as many pages, otherwise each image point taken
// into the page's cell by the rule that draws a file's regions
// (ImagePointToCell), a point too far off its page stopping at the range of
// coordinates.
std::vector<cv::Point> RegionOnCanvas(const Region& region, int page, int pageCount,
                                      cv::Size imageSize);

// Which of the document's pages the tiled canvas shows, and in which
// layout: all of them in the layout of their number, as for a few pages; or,
// for a job too large to tile readably, a sheet of at most kSheetPages pages,
// always in the layout of kSheetPages (the last sheet's empty cells stay
// black), so that a box marked on a sheet is drawn where it was marked.
struct CanvasPages {
  int first = 0;  // the page in the first cell
  int tiles = 0;  // the layout is ComputeGridLayout(tiles)
  int count = 0;  // the pages shown, from `first`; at most `tiles`

  // The page in cell `cell` (PageAt's number); -1 for an empty cell or none.
  int PageOfCell(int cell) const { return cell < 0 || cell >= count ? -1 : first + cell; }
  bool Shows(int page) const { return page >= first && page < first + count; }
  bool operator==(const CanvasPages& o) const {
    return first == o.first && tiles == o.tiles && count == o.count;
  }
};

// The pages of a sheet: 4 x 4 cells of 150 x 200 canvas pixels, where a
// page still reads, and a job of 200 pages is 13 sheets.
inline constexpr int kSheetPages = 16;
// All `pageCount` pages in one canvas.
CanvasPages AllPages(int pageCount);
// The number of sheets of `pageCount` pages (at least 1), and sheet `sheet`
// of them (0 first; clamped into range).
int SheetCount(int pageCount);
CanvasPages Sheet(int pageCount, int sheet);

// Every region of the pages `pages` of `document` on their canvas.
CanvasRegions RegionsOnCanvas(const Document& document, const CanvasPages& pages);
// Every region of `document` on the canvas of all its pages.
CanvasRegions RegionsOnCanvas(const Document& document);

// The region that a box marked at canvas corners `corners` (on the page of
// its first corner, as MarkBox makes them) is on page `page` of a canvas of
// `pageCount` pages: its corners taken relative to the page's cell and
// scaled into the page's `imageSize` pixels (ScaleCellPoints), the canvas
// points kept as where it was marked. Type and id are left empty.
Region CanvasBoxOnPage(const std::vector<cv::Point>& corners, int page, int pageCount,
                       cv::Size imageSize);

class CanvasView {
 public:
  // The pages of `document` tiled into one canvas (an empty grid for no
  // pages); tiled anew only when pages were added or closed since. Each page
  // is tiled from its pixels at the scale its cell needs (GetPagePixels
  // through `cache`, at ScaleForSize of its size and the cell), which the
  // grid does not keep: its `images` stay empty, its sizes are the pages'
  // own. A page that cannot be read leaves its cell black.
  const ImageGrid& Grid(const Document& document, DecodedPageCache* cache = nullptr);
  // RegionsOnCanvas of `document`, worked out anew only when it changed.
  const CanvasRegions& Regions(const Document& document);
  // Shows `pages` from now on (tiled and drawn anew when they differ);
  // until then, and after a tiles of 0, all of the document's pages.
  void SetPages(const CanvasPages& pages);
  // The pages shown for `document`.
  CanvasPages Pages(const Document& document) const;
  // Lets go of the tiled canvas and the regions (the pages were closed).
  void Clear();

 private:
  ImageGrid grid_;
  std::uint64_t gridRevision_ = 0;
  bool gridMade_ = false;
  CanvasPages pages_;  // tiles 0: all pages
  CanvasRegions regions_;
  std::uint64_t regionsRevision_ = 0;
  bool regionsMade_ = false;
};

}  // namespace veld

#endif  // VELD_VIEWS_CANVAS_VIEW_H_
