/*
 * Turns an image's regions into label lines, and makes the label file's name and the class list to
 * go with them. The functions keep no state between calls; what ties them is the CategorySet,
 * since a class number in a label only has meaning beside a list built from the same set. The
 * label text and counts are handed over at the end, so a failure leaves the caller's values
 * untouched.
 */
#include "formats/yolo_writer.h"

#include <algorithm>
#include <cstdio>

#include "formats/number_text.h"

namespace veld {

std::string YoloLabelFileName(const ImageAnnotation& annotation) {
  const std::string& name = annotation.imageName;
  // Only the last dot counts: "a.b.jpg" gives "a.b", while ".jpg" keeps its whole name as stem.
  const std::size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  if (stem.empty() || stem == "." || stem == ".." || stem.find('/') != std::string::npos ||
      stem.find('\0') != std::string::npos) {
    return "";
  }
  return stem + ".txt";
}

Status BuildYoloLabels(const ImageAnnotation& annotation, const CategorySet& categories,
                       std::string* text, CocoRegionCounts* counts) {
  long long width = 0;
  long long height = 0;
  Status status = ParseWholeImageSize(annotation.imageWidth, &width);
  if (status.ok()) status = ParseWholeImageSize(annotation.imageHeight, &height);
  if (!status.ok()) return status;
  if (width <= 0 || height <= 0) {
    return Status::Malformed("the image has no area, which YOLO's fractions are of");
  }
  CocoRegionCounts counted;
  std::string out;
  for (const Region& region : annotation.regions) {
    // Must come before the front() calls below, which need a point.
    if (region.regionPoints.empty()) {
      ++counted.leftOut;
      continue;
    }
    const int id = categories.IdOf(region.regionType);
    if (id == 0) {
      ++counted.leftOut;
      ++counted.kindsLeftOut[region.regionType];
      continue;
    }
    long long xmin = region.regionPoints.front().x, xmax = xmin;
    long long ymin = region.regionPoints.front().y, ymax = ymin;
    for (const cv::Point& point : region.regionPoints) {
      xmin = std::min<long long>(xmin, point.x);
      xmax = std::max<long long>(xmax, point.x);
      ymin = std::min<long long>(ymin, point.y);
      ymax = std::max<long long>(ymax, point.y);
    }
    const bool inside = xmin >= 0 && ymin >= 0 && xmax <= width && ymax <= height;
    const long long cutXmin = std::max(xmin, 0LL), cutXmax = std::min(xmax, width);
    const long long cutYmin = std::max(ymin, 0LL), cutYmax = std::min(ymax, height);
    // Strict, so a box that only touches the edge stays, with zero width or height.
    if (cutXmin > cutXmax || cutYmin > cutYmax) {
      ++counted.outside;
      continue;
    }
    if (!inside) ++counted.clipped;
    char line[128];
    // With width 200, x from 150 to 250 is cut to 150..200: centre 0.875, width 0.25.
    std::snprintf(line, sizeof line, "%d %.6f %.6f %.6f %.6f\n", id - 1,
                  (cutXmin + cutXmax) / 2.0 / width, (cutYmin + cutYmax) / 2.0 / height,
                  static_cast<double>(cutXmax - cutXmin) / width,
                  static_cast<double>(cutYmax - cutYmin) / height);
    out += line;
  }
  *text = std::move(out);
  *counts = counted;
  return Status::Ok();
}

std::string YoloClassList(const CategorySet& categories) {
  std::string text;
  for (const CocoCategory& category : categories.categories()) text += category.name + "\n";
  return text;
}

}  // namespace veld
