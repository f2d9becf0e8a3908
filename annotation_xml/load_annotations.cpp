/*
 * Loads an annotation file into the workspace and redraws the loaded annotations on a copy of the
 * tiled canvas. LoadAnnotationFile merges the reading into the annotation list or appends it, then
 * passes the whole list to DrawLoadedAnnotations. That one matches annotations to tiles by image
 * name, scales points from image pixels to cell pixels and shifts them to their tile. The helpers
 * that return a Status write their output arguments only on success, so an early return leaves the
 * caller's values alone.
 */
#include "annotation_xml/load_annotations.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "annotation_xml/annotation_reader.h"
#include "marking/draw_regions.h"
#include "workspace/grid_layout.h"

namespace veld {

namespace {

// Truncates toward zero into a 32-bit coordinate; false when out of range.
bool ToCoordinate(double value, int* coordinate) {
  // Tested before the cast, because converting a double that does not fit an int is undefined
  // behaviour.
  if (!(std::fabs(value) < 2147483648.0)) return false;  // also NaN
  *coordinate = static_cast<int>(value);
  return true;
}

}  // namespace

// Joins the regions in list order under the name and sizes of the first annotation. IDs are given
// anew by position, so lists with the IDs 0, 1 and 0 become 0, 1, 2. An empty list gives a default
// annotation.
ImageAnnotation MergeAnnotations(const std::vector<ImageAnnotation>& annotations) {
  if (annotations.empty()) return ImageAnnotation();
  ImageAnnotation merged;
  merged.imageName = annotations.front().imageName;
  merged.imageWidth = annotations.front().imageWidth;
  merged.imageHeight = annotations.front().imageHeight;
  for (const ImageAnnotation& annotation : annotations) {
    for (const Region& region : annotation.regions) {
      merged.regions.push_back(region);
      merged.regions.back().regionID = std::to_string(merged.regions.size() - 1);
    }
  }
  return merged;
}

std::pair<int, int> ComputeCellSize(const std::vector<cv::Mat>& images) {
  const GridLayout layout = ComputeGridLayout(static_cast<int>(images.size()));
  return {layout.cellWidth, layout.cellHeight};
}

// Leading white space and one plus sign are skipped by hand, as std::from_chars refuses both. Only
// the front of the text has to be a number: "1240px" gives 1240, because rest is compared with
// begin and not with the end.
Status ParseImageSize(const std::string& text, double* size) {
  size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  if (at < text.size() && text[at] == '+') ++at;
  double value = 0;
  const char* begin = text.data() + at;
  const auto [rest, error] = std::from_chars(begin, text.data() + text.size(), value);
  const std::string quoted = "\"" + text + "\"";
  if (error == std::errc::result_out_of_range) {
    return Status::Error("the image size " + quoted + " is out of range");
  }
  if (error != std::errc() || rest == begin) {
    return Status::Error("the image size " + quoted + " is not a number");
  }
  // std::from_chars also reads "inf" and "nan", so a parse without an error can still give a value
  // that would spoil the ratios in ScalePointToCell.
  if (!std::isfinite(value) || !(value > 0)) {
    return Status::Error("the image size " + quoted + " is not a size greater than 0");
  }
  *size = value;
  return Status::Ok();
}

Status ScalePointToCell(cv::Size cellSize, cv::Point point, const ImageAnnotation& annotation,
                        cv::Point* scaled) {
  double height = 0, width = 0;
  Status status = ParseImageSize(annotation.imageHeight, &height);
  if (status.ok()) status = ParseImageSize(annotation.imageWidth, &width);
  if (!status.ok()) return status;
  // The ratio first, then the division: 620 / (1240 / 600.0) is 299, not 300.
  const double ratioY = height / cellSize.height;
  // An image 2000 wide in a cell 500 wide gives a ratio of 4, so x = 1001 becomes 250.25 and is
  // cut to 250.
  const double ratioX = width / cellSize.width;
  cv::Point result;
  if (!ToCoordinate(point.x / ratioX, &result.x) || !ToCoordinate(point.y / ratioY, &result.y)) {
    return Status::Error("the point (" + std::to_string(point.x) + "," + std::to_string(point.y) +
                         ") lies too far outside its image");
  }
  *scaled = result;
  return Status::Ok();
}

Status ScalePointsToCell(cv::Size cellSize, const std::vector<cv::Point>& points,
                         const ImageAnnotation& annotation, std::vector<cv::Point>* scaled) {
  // Collected apart, so a bad point leaves *scaled untouched. Without points the sizes are not
  // parsed at all, and the call succeeds whatever their texts say.
  std::vector<cv::Point> result;
  result.reserve(points.size());
  for (const cv::Point& point : points) {
    cv::Point one;
    const Status status = ScalePointToCell(cellSize, point, annotation, &one);
    if (!status.ok()) return status;
    result.push_back(one);
  }
  *scaled = std::move(result);
  return Status::Ok();
}

std::vector<cv::Point> OffsetPointsToTile(std::vector<cv::Point> points, const ImageGrid& grid,
                                          int k) {
  const GridLayout layout = ComputeGridLayout(grid.size());
  if (layout.columns == 0) return points;
  const cv::Point origin = layout.CellOrigin(k);
  for (cv::Point& point : points) point += origin;
  return points;
}

Status DrawLoadedAnnotations(const ImageGrid& grid, const std::vector<ImageAnnotation>& annotations,
                             cv::Mat* image, ImageAnnotation* canvasAnnotation) {
  cv::Mat canvas;
  grid.canvas.copyTo(canvas);
  const auto [cellWidth, cellHeight] = ComputeCellSize(grid.images);
  const cv::Size cellSize(cellWidth, cellHeight);
  std::vector<Region> all;
  for (int k = 0; k < static_cast<int>(grid.imageNames.size()); ++k) {
    for (const ImageAnnotation& annotation : annotations) {
      // An annotation whose name fits no tile is passed over without an error; one whose image
      // stands in the grid twice is drawn on both tiles.
      if (annotation.imageName != grid.imageNames[k]) continue;
      std::vector<Region> local;
      for (const Region& region : annotation.regions) {
        std::vector<cv::Point> points;
        const Status status = ScalePointsToCell(cellSize, region.regionPoints, annotation, &points);
        if (!status.ok()) {
          return Status::Error("the annotation of " + annotation.imageName + ": " + status.reason());
        }
        Region drawn{region.regionType, region.regionID,
                     OffsetPointsToTile(std::move(points), grid, k), nullptr};
        if (!region.regionPoints.empty()) {
          // The sizes parsed above, for a region with points.
          auto origin = std::make_shared<LoadedOrigin>();
          origin->imageIndex = k;
          origin->imageName = grid.imageNames[k];
          ParseImageSize(annotation.imageWidth, &origin->statedWidth);
          ParseImageSize(annotation.imageHeight, &origin->statedHeight);
          origin->imagePoints = region.regionPoints;
          // Kept as drawn, beside the unscaled image points: scaling cuts off fractions, so the
          // image points could not be worked out exactly from these.
          origin->canvasPoints = drawn.regionPoints;
          drawn.loadedFrom = std::move(origin);
        }
        local.push_back(std::move(drawn));
      }
      for (const Region& region : local) DrawRegion(canvas, region);
      all.insert(all.end(), local.begin(), local.end());
    }
  }
  // Regions of different annotations may carry the same ID, so the IDs are given anew across the
  // whole canvas, in tile order and then in list order.
  for (size_t j = 0; j < all.size(); ++j) all[j].regionID = std::to_string(j);
  *image = canvas;
  *canvasAnnotation = ImageAnnotation{"temp", std::move(all), std::to_string(kCanvasHeight),
                                      std::to_string(kCanvasWidth)};
  return Status::Ok();
}

LoadResult LoadAnnotationFile(Workspace& workspace, const std::string& path) {
  LoadResult result;
  workspace.annotationFilePath = path;
  auto& annotations = workspace.annotations;
  bool merged = false;
  Status readStatus;
  // Each annotation that already stands under this path gets its own reading
  // of the file; a number that cannot be read stops before anything changes.
  std::vector<ImageAnnotation> updated = annotations;
  for (size_t i = 0; i < updated.size(); ++i) {
    if (updated[i].imageName != workspace.annotationFilePath) continue;
    ReadOutcome read = ReadAnnotationXml(workspace.annotationFilePath);
    if (!read.hasAnnotation) return {read.status, false, ""};
    readStatus = read.status;
    result.imageName = read.annotation.imageName;
    // The standing entry goes first, so its name, which the loop matched, and its sizes survive
    // the merge. The file's regions follow: an entry with 2 regions and a file with 3 give the IDs
    // 0 to 4.
    updated[i] = MergeAnnotations({updated[i], read.annotation});
    merged = true;
  }
  if (!merged) {
    ReadOutcome read = ReadAnnotationXml(workspace.annotationFilePath);
    if (!read.hasAnnotation) return {read.status, false, ""};
    readStatus = read.status;
    result.imageName = read.annotation.imageName;
    updated.push_back(read.annotation);
  }
  annotations = std::move(updated);

  cv::Mat image;
  ImageAnnotation canvasAnnotation;
  const Status drawn =
      DrawLoadedAnnotations(workspace.imageGrid, annotations, &image, &canvasAnnotation);
  if (!drawn.ok()) {
    result.status = drawn;
    return result;
  }
  workspace.currentImage = image;
  workspace.canvasAnnotation = std::move(canvasAnnotation);
  // A reading can bring an annotation and a status of its own; that status reaches the caller once
  // the drawing has succeeded.
  result.status = readStatus;
  result.redrawn = true;
  return result;
}

}  // namespace veld
