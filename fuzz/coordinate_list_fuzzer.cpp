// Feeds arbitrary texts to the coordinate-list parser. A list it accepts must
// come back as the same points after the writer has formatted it, and must
// go on through what a load does with it: scaled into a cell, moved onto a
// tile, boxed and drawn.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/annotation_reader.h"
#include "formats/annotation_writer.h"
#include "commands/load_annotations.h"
#include "views/draw_regions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<cv::Point> points;
  if (!veld::ParseCoordinateList(text, &points).ok()) return 0;
  std::vector<cv::Point> again;
  if (!veld::ParseCoordinateList(veld::FormatCoordinateList(points), &again).ok() ||
      again != points) {
    std::abort();  // the writer and the reader disagree
  }
  // An image stated far smaller than its cell, so that points grow.
  const veld::ImageAnnotation stated{"a.jpg", {}, "2", "3"};
  std::vector<cv::Point> scaled;
  if (!veld::ScalePointsToCell(cv::Size(300, 266), points, stated, &scaled).ok()) return 0;
  veld::ImageGrid grid;
  grid.images.assign(6, cv::Mat(2, 2, CV_8UC3));
  cv::Mat canvas(40, 30, CV_8UC3, cv::Scalar(255, 255, 255));
  veld::DrawRegion(canvas, veld::Region("paragraph", "0", veld::OffsetPointsToTile(scaled, grid, 5)));
  return 0;
}
