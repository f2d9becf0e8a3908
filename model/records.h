// The plain value records that the whole tool shares: a marked region, the
// regions of one image, and the grid of opened images with its tiled canvas.
// All of them copy by value; images share pixels the way cv::Mat does, and no
// code writes into pixels held by a record or a page of the document.
#ifndef VELD_MODEL_RECORDS_H_
#define VELD_MODEL_RECORDS_H_

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "model/reading_order.h"

namespace veld {

// The regionID that stands for "no region".
inline constexpr const char kNoRegionId[] = "n";

// Where a region was marked on the tiled canvas: the canvas points of the
// clicks and the number of pages the canvas then tiled. A view of that same
// tiling draws the region at exactly these points; its image points were
// converted from them once, when it was marked.
struct CanvasMark {
  int pageCount = 0;
  std::vector<cv::Point> canvasPoints;
};

// Where in a page-content file a region was read from. A save onto that
// document changes its element only as far as the region was edited, and
// keeps everything the tool does not show (text lines, words, text, reading
// order, attributes). Survives re-marking and retyping; gone when the region
// is deleted.
struct PageSource {
  // The canonical path of the file read, shared by all its regions (a long
  // path is no copy per region); null for none.
  std::shared_ptr<const std::string> file;
  int element = -1;  // position among its region elements, document order
  // The file's bytes as read, shared by all its regions: a save edits this
  // document, whatever became of the file on disk since, and tells a change
  // made on disk since by comparing the file with them.
  std::shared_ptr<const std::string> bytes;

  // Whether the region was read from the file of canonical path `path`.
  bool IsFrom(const std::string& path) const { return file != nullptr && *file == path; }
};

// One marked box, or a polygon read from a file.
struct Region {
  Region() = default;
  Region(std::string type, std::string id, std::vector<cv::Point> points,
         std::shared_ptr<const CanvasMark> mark = nullptr)
      : regionType(std::move(type)),
        regionID(std::move(id)),
        regionPoints(std::move(points)),
        markedOn(std::move(mark)) {}

  // Type name such as "paragraph"; "unknown" for a type number outside the
  // table; empty in the default value.
  std::string regionType;
  // Decimal position of the region in its annotation's list ("0", "1", ...);
  // "n" means no region.
  std::string regionID = kNoRegionId;
  // Corners in the pixels of the list that holds the region: a page's own
  // (image) pixels in the document and in files, canvas pixels in what the
  // canvas view draws. A region marked with the mouse has four, clockwise
  // from the top-left; one read from a file has the points it lists.
  std::vector<cv::Point> regionPoints;
  // Set only for a region marked on the tiled canvas; shared, never changed.
  std::shared_ptr<const CanvasMark> markedOn;
  // Set only for a region read from a page-content file; shared, never changed.
  std::shared_ptr<const PageSource> pageSource;

  bool IsNoRegion() const { return regionID == kNoRegionId; }
};

// All regions of one image, with its name and pixel size as decimal text.
struct ImageAnnotation {
  std::string imageName;      // file name of the image, no directory
  std::vector<Region> regions;
  std::string imageHeight;    // decimal text
  std::string imageWidth;     // decimal text
  // The order the regions are read in, by their positions in `regions`;
  // empty for the order of the list (a file that states none).
  ReadingOrder readingOrder = {};
  // How many regions `regions` held when readingOrder was made for it: an
  // order of another list (regions added or taken out without it) is not
  // the order of these, and a writer keeps the file's.
  std::size_t readingOrderRegions = 0;
};

// The opened images in opening order and their tiled canvas. The four lists
// always have the same length; `canvas` is empty when there are no images.
struct ImageGrid {
  // 8-bit BGR, full resolution, as AppendImage was given them; empty for the
  // canvas of a document's pages, which are tiled from their decodes at the
  // cell's scale and not kept (CanvasView).
  std::vector<cv::Mat> images;
  std::vector<std::string> imageNames;
  std::vector<int> imageWidths;        // columns of each image
  std::vector<int> imageHeights;       // rows of each image
  cv::Mat canvas;                      // CV_8UC3

  int size() const { return static_cast<int>(imageNames.size()); }
  bool empty() const { return imageNames.empty(); }
};

}  // namespace veld

#endif  // VELD_MODEL_RECORDS_H_
