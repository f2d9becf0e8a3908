/*
 * Turns a layout engine's block box into a four-cornered region in whole pixels, or counts it as
 * left out when it is unreadable, not finite or off its page.
 */
#include "formats/engine_boxes.h"

#include <cmath>

#include "model/coordinate_range.h"
#include "model/region_ids.h"

namespace veld {

bool EnginePageSizeFits(double width, double height) {
  return width > 0 && height > 0 && width <= kMaxCoordinate && height <= kMaxCoordinate;
}

void AddEngineBox(bool ok, double left, double top, double width, double height, double pageWidth,
                  double pageHeight, const std::string& type, ReadOutcome* outcome) {
  // Half a pixel of slack: engines round the edges of boxes that touch the
  // page's border.
  const bool onPage = left >= -0.5 && top >= -0.5 && left + width <= pageWidth + 0.5 &&
                      top + height <= pageHeight + 0.5;
  // The sum is infinite or not a number as soon as one of its parts is, so one test covers all
  // four.
  if (!ok || !std::isfinite(left + top + width + height) || width < 0 || height < 0 || !onPage) {
    ++outcome->leftOut.badBox;
    return;
  }
  // The slack allowed above is cut off here: a left of -0.4 becomes 0.
  const int x0 = static_cast<int>(std::lround(std::max(0.0, left)));
  const int y0 = static_cast<int>(std::lround(std::max(0.0, top)));
  const int x1 = static_cast<int>(std::lround(std::min(pageWidth, left + width)));
  const int y1 = static_cast<int>(std::lround(std::min(pageHeight, top + height)));
  std::vector<Region>& regions = outcome->annotation.regions;
  // The id is the count of regions before this one, so the first gets "0".
  regions.emplace_back(type, std::to_string(regions.size()),
                       std::vector<cv::Point>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

}  // namespace veld
