/*
 * Turns annotation regions into boxes to compare, keeping each one's index in the input list, so
 * positions have gaps where regions were left out.
 */
#include "scoring/scored_regions.h"

#include "model/box_iou.h"

namespace veld {

std::vector<ScoredRegion> ScoredRegionsOf(const std::vector<Region>& regions, int* leftOut) {
  std::vector<ScoredRegion> scored;
  scored.reserve(regions.size());
  for (std::size_t i = 0; i < regions.size(); ++i) {
    const std::optional<Box> box = BoxOfPoints(regions[i].regionPoints);
    if (!box) {
      // Added to, not reset, so one counter can total several lists.
      if (leftOut != nullptr) ++*leftOut;
      continue;
    }
    scored.push_back(ScoredRegion{regions[i].regionType, *box, static_cast<int>(i)});
  }
  return scored;
}

}  // namespace veld
