// Feeds arbitrary texts to the coordinate-list parser. A list it accepts must
// come back as the same points after the writer has formatted it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "annotation_xml/annotation_reader.h"
#include "annotation_xml/annotation_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<cv::Point> points;
  if (!veld::ParseCoordinateList(text, &points).ok()) return 0;
  std::vector<cv::Point> again;
  if (!veld::ParseCoordinateList(veld::FormatCoordinateList(points), &again).ok() ||
      again != points) {
    std::abort();  // the writer and the reader disagree
  }
  return 0;
}
