#include "commands/load_annotations.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <system_error>

#include "formats/format_table.h"
#include "formats/number_text.h"
#include "formats/page_reader.h"
#include "model/coordinate_range.h"
#include "model/file_bytes.h"
#include "model/file_name.h"
#include "model/quoted_text.h"
#include "views/grid_layout.h"
#include "views/image_to_canvas.h"

namespace veld {

namespace {

LoadResult Failed(const Status& status) {
  LoadResult result;
  result.status = status;
  return result;
}

LoadResult Refused(const ReadOutcome& read) {
  LoadResult result = Failed(Status::OfKind(read.kind, read.reason));
  result.noRootElement = read.noRootElement;
  return result;
}

// Ok for a file read whole; the reason for one read in part.
Status StatusOf(const ReadOutcome& read) {
  return read.result == ReadResult::kRead ? Status::Ok() : Status::Malformed(read.reason);
}

// A file's points are in the pixels of its image, so when it does not state
// that image's width or height (the element is missing or empty), its real
// one is the size meant. Returns the line that says so, or "" when nothing
// was taken.
std::string TakeUnstatedSizeFromImage(cv::Size real, ImageAnnotation* annotation) {
  const bool noWidth = annotation->imageWidth.empty();
  const bool noHeight = annotation->imageHeight.empty();
  if (!(noWidth || noHeight)) return "";
  const std::string width = std::to_string(real.width);
  const std::string height = std::to_string(real.height);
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

// The regions' points in the pixels of the page's image of `real` size: as
// they are when the file states that size, scaled by real / stated
// otherwise. Fails when a point lies so far off its page that the canvas of
// `pageCount` pages could not draw it.
Status IntoImagePixels(const AnnotationSize& stated, cv::Size real, int pageCount,
                       ImageAnnotation* annotation) {
  const GridLayout layout = ComputeGridLayout(pageCount);
  const cv::Size cellSize(layout.cellWidth, layout.cellHeight);
  const bool same = stated.width == real.width && stated.height == real.height;
  const double rx = real.width / stated.width, ry = real.height / stated.height;
  for (Region& region : annotation->regions) {
    std::vector<cv::Point> onCanvas;
    const Status status = ScaleAllByStatedSize(cellSize, region.regionPoints, stated, &onCanvas);
    if (!status.ok()) return status;
    if (same) continue;
    // The ratio first, as every conversion of the tool forms it.
    for (cv::Point& p : region.regionPoints) {
      p = cv::Point(ClampedCoordinate(p.x * rx), ClampedCoordinate(p.y * ry));
    }
  }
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
      {leftOut.badBox, " with a box outside the page, of a negative size or without its numbers"},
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

LoadResult LoadAnnotationFile(Document& document, const std::string& path, int onto) {
  LoadResult result;
  // The name a loaded file is remembered by: its canonical path. Empty when
  // the file cannot be found; its reading then says why.
  const std::string file = CanonicalFilePath(path);
  for (const Page& page : document.pages()) {
    const auto& loaded = page.loadedFiles;
    if (!file.empty() && std::find(loaded.begin(), loaded.end(), file) != loaded.end()) {
      result.alreadyLoaded = true;
      return result;
    }
  }
  // The bytes as they are before the reader reads them: should another
  // program write the file in between, a save takes the file for changed,
  // and asks, rather than the other way round.
  std::string before;
  std::optional<std::size_t> bytesHash;
  if (ReadFileBytes(path, kMaxAnnotationFileBytes, &before).ok()) {
    bytesHash = std::hash<std::string>{}(before);
  }
  before = std::string();
  ReadOutcome read = ReadAnnotationXml(path);
  if (read.result == ReadResult::kRefused) return Refused(read);
  ImageAnnotation& annotation = read.annotation;
  const bool only = onto >= 0 && onto < document.pageCount();
  std::vector<std::string> names;
  if (only) {
    names.push_back(document.page(onto).image.name);
  } else {
    for (const Page& page : document.pages()) names.push_back(page.image.name);
  }
  // A page-content file may name its image without the extension.
  int k = read.dialect == AnnotationDialect::kPage
              ? FindPageImage(names, annotation.imageName)
              : static_cast<int>(std::find(names.begin(), names.end(), annotation.imageName) -
                                 names.begin());
  if (k >= static_cast<int>(names.size())) k = -1;
  if (k >= 0) annotation.imageName = names[k];
  if (only && k >= 0) k = onto;
  result.imageName = annotation.imageName;
  if (k < 0) {
    // Nothing to put it on: the user learns so, and nothing changes.
    result.status = StatusOf(read);
    result.wasRead = true;
    result.notes.push_back(DescribeRegions(0, read.leftOut));
    return result;
  }
  const cv::Size real = document.page(k).image.size();
  const std::string sizeNote = TakeUnstatedSizeFromImage(real, &annotation);
  const int withPoints = CountWithPoints(annotation);
  if (withPoints > 0) {
    AnnotationSize size;
    Status status = ParseStatedSize(annotation, &size);
    if (status.ok()) status = IntoImagePixels(size, real, document.pageCount(), &annotation);
    if (!status.ok()) {
      return Failed(Status::Malformed("the annotation of " +
                                      QuoteForMessage(annotation.imageName) + ": " +
                                      status.reason()));
    }
  }
  document.LoadRegions(k, std::move(annotation.regions),
                       AnnotationFile{path, read.format, bytesHash}, file,
                       annotation.readingOrder);

  result.status = StatusOf(read);
  result.wasRead = true;
  result.page = k;
  if (!sizeNote.empty()) result.notes.push_back(sizeNote);
  result.notes.push_back(DescribeRegions(withPoints, read.leftOut));
  return result;
}

}  // namespace veld
