// Feeds arbitrary texts to the coordinate-list parser. A list it accepts must
// hold a point for each pair of its numbers, each number read whole (held
// against strtod's reading of it: never cut short), must
// come back as the same points after the writer has formatted it, and must
// go on through what a load and the canvas do with it: checked to scale into
// a cell, taken as a page's points onto that page's tile, boxed and drawn.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/load_annotations.h"
#include "formats/annotation_reader.h"
#include "formats/annotation_writer.h"
#include "fuzz/coordinate_oracle.h"
#include "views/canvas_view.h"
#include "views/draw_regions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<cv::Point> points;
  if (!veld::ParseCoordinateList(text, &points).ok()) return 0;
  // The numbers between the commas, a comma at the end ending the last one.
  std::vector<std::string> numbers;
  if (!text.empty()) {
    const std::string list = text.back() == ',' ? text.substr(0, text.size() - 1) : text;
    for (std::size_t begin = 0;;) {
      const std::size_t comma = list.find(',', begin);
      numbers.push_back(list.substr(begin, comma - begin));
      if (comma == std::string::npos) break;
      begin = comma + 1;
    }
  }
  if (points.size() != numbers.size() / 2) std::abort();  // a point dropped
  for (std::size_t i = 0; i < points.size(); ++i) {
    veld::fuzzing::ExpectReadWhole(numbers[2 * i], points[i].x);
    veld::fuzzing::ExpectReadWhole(numbers[2 * i + 1], points[i].y);
  }
  std::vector<cv::Point> again;
  if (!veld::ParseCoordinateList(veld::FormatCoordinateList(points), &again).ok() ||
      again != points) {
    std::abort();  // the writer and the reader disagree
  }
  // An image stated far smaller than its cell, so that points grow: the
  // check a load makes before it takes the points.
  const veld::ImageAnnotation stated{"a.jpg", {}, "2", "3"};
  std::vector<cv::Point> scaled;
  if (!veld::ScalePointsToCell(cv::Size(300, 266), points, stated, &scaled).ok()) return 0;
  // The points of the last of six pages of that size (3 x 2) on the canvas:
  // scaled by the same rule, moved onto its cell at (300, 532).
  const veld::Region region("paragraph", "0", points);
  const std::vector<cv::Point> onCanvas = veld::RegionOnCanvas(region, 5, 6, cv::Size(3, 2));
  if (onCanvas.size() != scaled.size()) std::abort();
  for (std::size_t i = 0; i < scaled.size(); ++i) {
    if (onCanvas[i] != scaled[i] + cv::Point(300, 532)) std::abort();
  }
  cv::Mat canvas(40, 30, CV_8UC3, cv::Scalar(255, 255, 255));
  veld::DrawRegion(canvas, veld::Region("paragraph", "0", onCanvas));
  return 0;
}
