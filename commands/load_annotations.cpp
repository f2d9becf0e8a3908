#include "commands/load_annotations.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "formats/annotation_reader.h"
#include "formats/number_text.h"
#include "formats/page_reader.h"
#include "views/draw_regions.h"
#include "model/coordinate_range.h"
#include "model/file_name.h"
#include "views/grid_layout.h"
#include "views/image_to_canvas.h"
#include "model/quoted_text.h"
#include "model/region_ids.h"

namespace veld {

namespace {

LoadResult Failed(const Status& status) {
  LoadResult result;
  result.status = status;
  return result;
}

LoadResult Refused(const ReadOutcome& read) {
  LoadResult result = Failed(Status::Error(read.reason));
  result.noRootElement = read.noRootElement;
  return result;
}

// Ok for a file read whole; the reason for one read in part.
Status StatusOf(const ReadOutcome& read) {
  return read.result == ReadResult::kRead ? Status::Ok() : Status::Error(read.reason);
}

// Position of the first open image called `name`; -1 when none is.
int FindImage(const ImageGrid& grid, const std::string& name) {
  const auto& names = grid.imageNames;
  const auto found = std::find(names.begin(), names.end(), name);
  return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

// A file's points are in the pixels of its image, so when it does not state
// that image's width or height (the element is missing or empty) and the
// image is open, its real one is the size meant. Returns the line that says
// so, or "" when nothing was taken.
std::string TakeUnstatedSizeFromImage(const ImageGrid& grid, ImageAnnotation* annotation) {
  const bool noWidth = annotation->imageWidth.empty();
  const bool noHeight = annotation->imageHeight.empty();
  const int k = FindImage(grid, annotation->imageName);
  if (k < 0 || !(noWidth || noHeight)) return "";
  const std::string width = std::to_string(grid.imageWidths[k]);
  const std::string height = std::to_string(grid.imageHeights[k]);
  if (noWidth) annotation->imageWidth = width;
  if (noHeight) annotation->imageHeight = height;
  const std::string name = QuoteForMessage(annotation->imageName);
  if (noWidth && noHeight) {
    return "The file states no image size; the size of " + name + " (" + width + " x " + height +
           ") was used.";
  }
  if (noWidth) {
    return "The file states no image width; the width of " + name + " (" + width + ") was used.";
  }
  return "The file states no image height; the height of " + name + " (" + height + ") was used.";
}

// The sizes an annotation states, parsed once for all of its points: a size
// text can be as long as the file.
struct AnnotationSize {
  double width = 0;
  double height = 0;
};

Status ParseStatedSize(const ImageAnnotation& annotation, AnnotationSize* size) {
  Status status = ParseImageSize(annotation.imageHeight, &size->height);
  if (status.ok()) status = ParseImageSize(annotation.imageWidth, &size->width);
  return status;
}

Status ScaleByStatedSize(cv::Size cellSize, cv::Point point, const AnnotationSize& size,
                         cv::Point* scaled) {
  cv::Point result;
  if (!ImagePointToCell(point, cellSize, size.width, size.height, &result)) {
    return Status::Error("the point (" + std::to_string(point.x) + "," + std::to_string(point.y) +
                         ") lies too far outside its image");
  }
  *scaled = result;
  return Status::Ok();
}

Status ScaleAllByStatedSize(cv::Size cellSize, const std::vector<cv::Point>& points,
                            const AnnotationSize& size, std::vector<cv::Point>* scaled) {
  std::vector<cv::Point> result;
  result.reserve(points.size());
  for (const cv::Point& point : points) {
    cv::Point one;
    const Status status = ScaleByStatedSize(cellSize, point, size, &one);
    if (!status.ok()) return status;
    result.push_back(one);
  }
  *scaled = std::move(result);
  return Status::Ok();
}

int CountWithPoints(const ImageAnnotation& annotation) {
  return static_cast<int>(std::count_if(annotation.regions.begin(), annotation.regions.end(),
                                        [](const Region& r) { return !r.regionPoints.empty(); }));
}

// "12 regions drawn; 3 left out: 2 marked deleted in the file, 1 with only a
// mask and no box."
std::string DescribeRegions(int drawn, const RegionsLeftOut& leftOut) {
  std::string line = drawn == 0   ? std::string("No regions drawn")
                     : drawn == 1 ? std::string("1 region drawn")
                                  : std::to_string(drawn) + " regions drawn";
  if (leftOut.total() == 0) return line + ".";
  line += "; " + std::to_string(leftOut.total()) + " left out: ";
  const std::pair<int, const char*> reasons[] = {
      {leftOut.markedDeleted, " marked deleted in the file"},
      {leftOut.maskOnly, " with only a mask and no box"},
      {leftOut.withoutPoints, " without points"},
  };
  const char* separator = "";
  for (const auto& [count, why] : reasons) {
    if (count == 0) continue;
    line += separator + std::to_string(count) + why;
    separator = ", ";
  }
  return line + ".";
}

}  // namespace

ImageAnnotation MergeAnnotations(const std::vector<ImageAnnotation>& annotations) {
  if (annotations.empty()) return ImageAnnotation();
  ImageAnnotation merged;
  merged.imageName = annotations.front().imageName;
  merged.imageWidth = annotations.front().imageWidth;
  merged.imageHeight = annotations.front().imageHeight;
  for (const ImageAnnotation& annotation : annotations) {
    merged.regions.insert(merged.regions.end(), annotation.regions.begin(),
                          annotation.regions.end());
  }
  NumberRegionsFrom(merged.regions);
  return merged;
}

std::pair<int, int> ComputeCellSize(const std::vector<cv::Mat>& images) {
  const GridLayout layout = ComputeGridLayout(static_cast<int>(images.size()));
  return {layout.cellWidth, layout.cellHeight};
}

Status ParseImageSize(const std::string& text, double* size) {
  // Quoted only on failure: this runs for every point that is drawn.
  const auto fail = [&text](const char* why) {
    return Status::Error("the image size " + QuoteForMessage(text) + why);
  };
  NumberStart start;
  if (!FindNumberStart(text, &start)) return fail(" is not a number");
  double value = 0;
  const char* begin = text.data() + start.digits;
  const auto [rest, error] = std::from_chars(begin, text.data() + text.size(), value);
  if (start.negative) value = -value;
  if (error == std::errc::result_out_of_range) return fail(" is out of range");
  if (error != std::errc() || rest == begin) return fail(" is not a number");
  if (!std::isfinite(value) || !(value > 0)) return fail(" is not a size greater than 0");
  *size = value;
  return Status::Ok();
}

Status ParseWholeImageSize(const std::string& text, long long* size) {
  double value = 0;
  const Status parsed = ParseImageSize(text, &value);
  if (!parsed.ok()) return parsed;
  if (value != std::floor(value) || value > 2147483647.0) {
    return Status::Error("the image size " + QuoteForMessage(text) + " is not a whole number");
  }
  *size = static_cast<long long>(value);
  return Status::Ok();
}

Status ScalePointToCell(cv::Size cellSize, cv::Point point, const ImageAnnotation& annotation,
                        cv::Point* scaled) {
  AnnotationSize size;
  const Status parsed = ParseStatedSize(annotation, &size);
  if (!parsed.ok()) return parsed;
  return ScaleByStatedSize(cellSize, point, size, scaled);
}

Status ScalePointsToCell(cv::Size cellSize, const std::vector<cv::Point>& points,
                         const ImageAnnotation& annotation, std::vector<cv::Point>* scaled) {
  if (points.empty()) {
    scaled->clear();
    return Status::Ok();
  }
  AnnotationSize size;
  const Status parsed = ParseStatedSize(annotation, &size);
  if (!parsed.ok()) return parsed;
  return ScaleAllByStatedSize(cellSize, points, size, scaled);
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
  size_t count = 0;
  for (int k = 0; k < static_cast<int>(grid.imageNames.size()); ++k) {
    for (const ImageAnnotation& annotation : annotations) {
      if (annotation.imageName == grid.imageNames[k]) count += annotation.regions.size();
    }
  }
  all.reserve(count);
  for (int k = 0; k < static_cast<int>(grid.imageNames.size()); ++k) {
    for (const ImageAnnotation& annotation : annotations) {
      if (annotation.imageName != grid.imageNames[k]) continue;
      // One for all regions of this annotation in this cell, made at the
      // first region with points: the sizes of an annotation whose regions
      // have none are never needed.
      std::shared_ptr<const LoadedImage> loadedImage;
      AnnotationSize size;
      for (const Region& region : annotation.regions) {
        std::vector<cv::Point> points;
        Status status;
        if (!region.regionPoints.empty() && loadedImage == nullptr) {
          status = ParseStatedSize(annotation, &size);
          if (status.ok()) {
            auto made = std::make_shared<LoadedImage>();
            made->imageIndex = k;
            made->imageName = grid.imageNames[k];
            made->statedWidth = size.width;
            made->statedHeight = size.height;
            loadedImage = std::move(made);
          }
        }
        if (status.ok() && loadedImage != nullptr) {
          status = ScaleAllByStatedSize(cellSize, region.regionPoints, size, &points);
        }
        if (!status.ok()) {
          return Status::Error("the annotation of " + QuoteForMessage(annotation.imageName) + ": " +
                               status.reason());
        }
        Region drawn{region.regionType, region.regionID,
                     OffsetPointsToTile(std::move(points), grid, k), nullptr};
        drawn.pageSource = region.pageSource;
        if (!region.regionPoints.empty()) {
          drawn.loadedFrom = std::make_shared<const LoadedOrigin>(
              LoadedOrigin{loadedImage, region.regionPoints, drawn.regionPoints});
        }
        // Drawn at once: the canvas is this call's own until it succeeds.
        DrawRegion(canvas, drawn);
        all.push_back(std::move(drawn));
      }
    }
  }
  NumberRegionsFrom(all);
  *image = canvas;
  *canvasAnnotation = ImageAnnotation{"temp", std::move(all), std::to_string(kCanvasHeight),
                                      std::to_string(kCanvasWidth)};
  return Status::Ok();
}

LoadResult LoadAnnotationFile(Workspace& workspace, const std::string& path) {
  LoadResult result;
  workspace.annotationFilePath = path;
  // The name a loaded file is remembered by: its canonical path. Empty when
  // the file cannot be found; its reading then says why.
  const std::string file = CanonicalFilePath(path);
  const std::vector<std::string>& loaded = workspace.loadedFiles;
  if (!file.empty() && std::find(loaded.begin(), loaded.end(), file) != loaded.end()) {
    result.alreadyLoaded = true;
    return result;
  }
  // Everything below works on copies, taken into the workspace only once the
  // whole load has succeeded: a file that fails leaves no trace that could
  // make the next load fail in its name.
  const ImageGrid& grid = workspace.imageGrid;
  std::vector<ImageAnnotation> updated = workspace.annotations;
  ReadOutcome read;
  bool merged = false;
  // Each annotation that already stands under this path gets its own reading
  // of the file.
  for (size_t i = 0; i < updated.size(); ++i) {
    if (updated[i].imageName != workspace.annotationFilePath) continue;
    read = ReadAnnotationXml(workspace.annotationFilePath);
    if (read.result == ReadResult::kRefused) return Refused(read);
    updated[i] = MergeAnnotations({updated[i], read.annotation});
    merged = true;
  }
  std::string sizeNote;
  if (!merged) {
    read = ReadAnnotationXml(workspace.annotationFilePath);
    if (read.result == ReadResult::kRefused) return Refused(read);
    if (read.dialect == AnnotationDialect::kPage) {
      // A page-content file may name its image without the extension.
      const int k = FindPageImage(grid.imageNames, read.annotation.imageName);
      if (k >= 0) read.annotation.imageName = grid.imageNames[k];
    }
    sizeNote = TakeUnstatedSizeFromImage(grid, &read.annotation);
  }
  const std::string imageName = read.annotation.imageName;
  const int withPoints = CountWithPoints(read.annotation);
  // Moved, not copied: a copy of all its regions would double what a large
  // file costs.
  if (!merged) updated.push_back(std::move(read.annotation));

  cv::Mat image;
  ImageAnnotation canvasAnnotation;
  const Status drawn = DrawLoadedAnnotations(grid, updated, &image, &canvasAnnotation);
  if (!drawn.ok()) return Failed(drawn);

  workspace.annotations = std::move(updated);
  workspace.currentImage = image;
  workspace.canvasAnnotation = std::move(canvasAnnotation);
  // The regions were replaced: a selection or a first corner taken on the
  // old ones means nothing any more, and the next click starts afresh.
  workspace.clickState = kIdle;
  workspace.selectedRegion = Region();
  workspace.firstCorner = cv::Point(-1, -1);
  const std::string& drawnUnder = merged ? path : imageName;
  const bool onCanvas = FindImage(grid, drawnUnder) >= 0;
  if (onCanvas && !file.empty()) workspace.loadedFiles.push_back(file);

  result.status = StatusOf(read);
  result.redrawn = true;
  result.imageName = imageName;
  if (!sizeNote.empty()) result.notes.push_back(sizeNote);
  result.notes.push_back(DescribeRegions(onCanvas ? withPoints : 0, read.leftOut));
  return result;
}

}  // namespace veld
