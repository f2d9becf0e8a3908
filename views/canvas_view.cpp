/*
 * Turns document pages into one tiled picture and their regions into canvas points, and back again
 * for a newly marked box. CanvasPages ties these together: its `tiles` picks the layout, its
 * `first` maps cells to pages, and both the grid and the regions are built from the same choice,
 * so they line up. CanvasView caches the two results separately, comparing the document's revision
 * counters on each call. The references it returns point at its members, whose contents change at
 * the next rebuild or Clear.
 */
#include "views/canvas_view.h"

#include <algorithm>

#include "model/coordinate_range.h"
#include "model/decode_scale.h"
#include "model/page_pixels.h"
#include "model/region_ids.h"
#include "views/grid_layout.h"
#include "views/image_to_canvas.h"
#include "views/split_regions.h"
#include "views/tiling.h"

namespace veld {

std::vector<cv::Point> RegionOnCanvas(const Region& region, int page, int pageCount,
                                      cv::Size imageSize) {
  const CanvasMark* mark = region.markedOn.get();
  // Reusing the marked points avoids the rounding of a trip through image pixels and back. They
  // hold for one layout, so a mark made under another page count is passed over and the points are
  // scaled anew.
  if (mark != nullptr && mark->pageCount == pageCount) return mark->canvasPoints;
  const GridLayout layout = ComputeGridLayout(pageCount);
  if (layout.columns == 0 || imageSize.width <= 0 || imageSize.height <= 0) return {};
  const cv::Size cellSize(layout.cellWidth, layout.cellHeight);
  const cv::Point origin = layout.CellOrigin(page);
  std::vector<cv::Point> points;
  points.reserve(region.regionPoints.size());
  for (const cv::Point& point : region.regionPoints) {
    cv::Point cell;
    if (!ImagePointToCell(point, cellSize, imageSize.width, imageSize.height, &cell)) {
      // Loads refuse points that scale so far; after a re-tiling into
      // smaller cells they only come nearer.
      const double rx = static_cast<double>(imageSize.width) / cellSize.width;
      // Image pixels per cell pixel: a page 3000 high in a cell 200 high gives 15, so y 450 lands
      // at 30 before the cell's origin is added.
      const double ry = static_cast<double>(imageSize.height) / cellSize.height;
      cell = cv::Point(ClampedCoordinate(point.x / rx), ClampedCoordinate(point.y / ry));
    }
    points.push_back(cell + origin);
  }
  return points;
}

CanvasPages AllPages(int pageCount) { return CanvasPages{0, pageCount, pageCount}; }

int SheetCount(int pageCount) {
  // Rounds up: 200 pages give 215 / 16 = 13 sheets. The first branch also makes no pages count as
  // one sheet.
  return pageCount <= kSheetPages ? 1 : (pageCount + kSheetPages - 1) / kSheetPages;
}

CanvasPages Sheet(int pageCount, int sheet) {
  sheet = std::max(0, std::min(sheet, SheetCount(pageCount) - 1));
  const int first = sheet * kSheetPages;
  // The tile count stays full on a short last sheet: of 200 pages, sheet 12 starts at page 192 and
  // shows 8 in a layout of 16. With no pages the count is 0.
  return CanvasPages{first, kSheetPages, std::max(0, std::min(kSheetPages, pageCount - first))};
}

CanvasRegions RegionsOnCanvas(const Document& document, const CanvasPages& pages) {
  CanvasRegions result;
  result.annotation.imageName = "temp";
  result.annotation.imageWidth = std::to_string(kCanvasWidth);
  result.annotation.imageHeight = std::to_string(kCanvasHeight);
  result.annotation.regions.reserve(document.regionCount());
  result.refs.reserve(document.regionCount());
  for (int cell = 0; cell < pages.count; ++cell) {
    const int page = pages.first + cell;
    if (page < 0 || page >= document.pageCount()) break;
    const Page& held = document.page(page);
    const cv::Size size = held.image.size();
    for (std::size_t i = 0; i < held.regions.size(); ++i) {
      const Region& region = held.regions[i];
      // The cell, not the page number, sets the position: on a sheet starting at page 16, page 20
      // is drawn in cell 4. The ref below keeps the real page number, and must be pushed together
      // with the region so that the indexes match.
      Region shown(region.regionType, "", RegionOnCanvas(region, cell, pages.tiles, size));
      result.annotation.regions.push_back(std::move(shown));
      result.refs.push_back(RegionRef{page, static_cast<int>(i)});
    }
  }
  // Numbered after all pages are gathered, since ids run across pages.
  NumberRegionsFrom(result.annotation.regions);
  return result;
}

CanvasRegions RegionsOnCanvas(const Document& document) {
  return RegionsOnCanvas(document, AllPages(document.pageCount()));
}

Region CanvasBoxOnPage(const std::vector<cv::Point>& corners, int page, int pageCount,
                       cv::Size imageSize) {
  const GridLayout layout = ComputeGridLayout(pageCount);
  const cv::Point origin = layout.CellOrigin(page);
  std::vector<cv::Point> inCell;
  inCell.reserve(corners.size());
  for (const cv::Point& p : corners) inCell.push_back(p - origin);
  Region region;
  region.regionPoints =
      ScaleCellPoints(inCell, cv::Size(layout.cellWidth, layout.cellHeight), imageSize);
  // The exact corners travel with the region, so RegionOnCanvas can return them unchanged while
  // the tile count matches.
  region.markedOn = std::make_shared<const CanvasMark>(CanvasMark{pageCount, corners});
  return region;
}

CanvasPages CanvasView::Pages(const Document& document) const {
  return pages_.tiles == 0 ? AllPages(document.pageCount()) : pages_;
}

void CanvasView::SetPages(const CanvasPages& pages) {
  // Setting the same pages again keeps both caches, sparing a new decode and tiling.
  if (pages == pages_) return;
  pages_ = pages;
  gridMade_ = false;
  regionsMade_ = false;
}

const ImageGrid& CanvasView::Grid(const Document& document, DecodedPageCache* cache) {
  // Compares the pages' revision, not the document's overall one that Regions uses, so a change
  // that leaves pagesRevision alone does not retile.
  if (gridMade_ && gridRevision_ == document.pagesRevision()) return grid_;
  grid_ = ImageGrid();
  const CanvasPages pages = Pages(document);
  if (!document.empty() && pages.count > 0) {
    const GridLayout layout = ComputeGridLayout(pages.tiles);
    const cv::Size cell(layout.cellWidth, layout.cellHeight);
    grid_.canvas = BlackCanvas(layout);
    for (int m = 0; m < pages.count && pages.first + m < document.pageCount(); ++m) {
      const PageImage& image = document.page(pages.first + m).image;
      const cv::Size size = image.size();
      // Each decode is let go once it is in its cell: the cache keeps what
      // its budget has room for.
      PagePixels pixels;
      if (GetPagePixels(cache, image, ScaleForSize(size, cell), &pixels).ok()) {
        TileInto(grid_.canvas, layout, m, *pixels.pixels);
      }
      // Recorded even when the decode failed, so that index m in these lists still belongs to cell
      // m.
      grid_.imageNames.push_back(image.name);
      grid_.imageWidths.push_back(size.width);
      grid_.imageHeights.push_back(size.height);
    }
  }
  gridRevision_ = document.pagesRevision();
  gridMade_ = true;
  return grid_;
}

const CanvasRegions& CanvasView::Regions(const Document& document) {
  if (regionsMade_ && regionsRevision_ == document.revision()) return regions_;
  regions_ = RegionsOnCanvas(document, Pages(document));
  regionsRevision_ = document.revision();
  regionsMade_ = true;
  return regions_;
}

// The choice made through SetPages is kept; only the built results go.
void CanvasView::Clear() {
  grid_ = ImageGrid();
  gridMade_ = false;
  regions_ = CanvasRegions();
  regionsMade_ = false;
}

}  // namespace veld
