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

// Every region of `document` on its canvas.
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
  // Lets go of the tiled canvas and the regions (the pages were closed).
  void Clear();

 private:
  ImageGrid grid_;
  std::uint64_t gridRevision_ = 0;
  bool gridMade_ = false;
  CanvasRegions regions_;
  std::uint64_t regionsRevision_ = 0;
  bool regionsMade_ = false;
};

}  // namespace veld

#endif  // VELD_VIEWS_CANVAS_VIEW_H_
