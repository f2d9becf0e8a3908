// Feeds whole files to the readers of layout engines' files, ALTO and hOCR,
// and holds what they read to their contract: a reason exactly when refused,
// nothing read then; otherwise every region a box of four corners on the
// page, clockwise from the top-left, numbered from "0" in order, its type one
// the tool knows, and the page's size whole pixels above 0.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/alto_reader.h"
#include "formats/hocr_reader.h"
#include "model/region_types.h"

namespace {

void Check(const veld::ReadOutcome& outcome) {
  if (outcome.reason.empty() != (outcome.result == veld::ReadResult::kRead)) std::abort();
  if (outcome.result == veld::ReadResult::kRefused) {
    if (!outcome.annotation.regions.empty() || outcome.leftOut.total() != 0) std::abort();
    return;
  }
  const long long width = std::stoll(outcome.annotation.imageWidth);
  const long long height = std::stoll(outcome.annotation.imageHeight);
  if (width <= 0 || height <= 0) std::abort();
  for (std::size_t i = 0; i < outcome.annotation.regions.size(); ++i) {
    const veld::Region& region = outcome.annotation.regions[i];
    if (region.regionID != std::to_string(i)) std::abort();
    if (veld::RegionClassOf(region.regionType) == "unknown") std::abort();
    const std::vector<cv::Point>& p = region.regionPoints;
    if (p.size() != 4 || p[0].y != p[1].y || p[1].x != p[2].x || p[2].y != p[3].y ||
        p[3].x != p[0].x || p[0].x > p[1].x || p[0].y > p[3].y) {
      std::abort();
    }
    for (const cv::Point& point : p) {
      if (point.x < 0 || point.y < 0 || point.x > width || point.y > height) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Check(veld::ReadAltoXml(bytes, "input"));
  Check(veld::ReadHocr(bytes, "input"));
  veld::IsAltoXml(bytes);
  veld::IsHocr(bytes);
  return 0;
}
