// The plain value records that the whole tool shares: a marked region, the
// regions of one image, and the grid of opened images with its tiled canvas.
// All of them copy by value; images share pixels the way cv::Mat does, and no
// code writes into pixels held by a record of the workspace.
#ifndef VELD_MODEL_RECORDS_H_
#define VELD_MODEL_RECORDS_H_

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

namespace veld {

// The regionID that stands for "no region".
inline constexpr const char kNoRegionId[] = "n";

// The image that one load drew the regions of one annotation onto: shared by
// all of them, so that a region pays only for its own points.
struct LoadedImage {
  int imageIndex = -1;                  // position in the grid of the image
  std::string imageName;                // that image's name
  double statedWidth = 0;               // the size the file stated for it
  double statedHeight = 0;
};

// The exact image points of a region: those a load read from an annotation
// file, or those marked in the page view or found by snapping a box to its
// ink (see ExactImagePoints). While the region keeps the canvas points they
// were drawn at, a save gives back exactly these image points, instead of
// converting canvas pixels back into image pixels (each way truncates, and a
// canvas pixel spans several image pixels).
struct LoadedOrigin {
  std::shared_ptr<const LoadedImage> image;  // never null
  std::vector<cv::Point> imagePoints;   // as read or marked, in image pixels
  std::vector<cv::Point> canvasPoints;  // as drawn, in canvas pixels
};

// Where in a page-content file a region was read from. A save onto that
// document changes its element only as far as the region was edited, and
// keeps everything the tool does not show (text lines, words, text, reading
// order, attributes). Survives re-marking and retyping; gone when the region
// is deleted.
struct PageSource {
  std::string file;            // canonical path of the file read
  std::size_t fileHash = 0;    // std::hash of its bytes when read
  int element = -1;            // position among its region elements, document order
};

// One marked box, or a polygon read from a file.
struct Region {
  Region() = default;
  Region(std::string type, std::string id, std::vector<cv::Point> points,
         std::shared_ptr<const LoadedOrigin> origin = nullptr)
      : regionType(std::move(type)),
        regionID(std::move(id)),
        regionPoints(std::move(points)),
        loadedFrom(std::move(origin)) {}

  // Type name such as "paragraph"; "unknown" for a type number outside the
  // table; empty in the default value.
  std::string regionType;
  // Decimal position of the region in its annotation's list ("0", "1", ...);
  // "n" means no region.
  std::string regionID = kNoRegionId;
  // Corners in canvas or image pixels. A region marked with the mouse has four,
  // clockwise from the top-left; one read from a file has the points it lists.
  std::vector<cv::Point> regionPoints;
  // Set only for a region that holds exact image points; shared, never changed.
  std::shared_ptr<const LoadedOrigin> loadedFrom;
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
};

// The opened images in opening order and their tiled canvas. The four lists
// always have the same length; `canvas` is empty when there are no images.
struct ImageGrid {
  std::vector<cv::Mat> images;         // 8-bit BGR, full resolution
  std::vector<std::string> imageNames;
  std::vector<int> imageWidths;        // columns of each image
  std::vector<int> imageHeights;       // rows of each image
  cv::Mat canvas;                      // CV_8UC3

  int size() const { return static_cast<int>(images.size()); }
  bool empty() const { return images.empty(); }
};

}  // namespace veld

#endif  // VELD_MODEL_RECORDS_H_
