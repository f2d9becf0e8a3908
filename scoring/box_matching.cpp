/*
 * Matches boxes greedily: each pair that passes the type and IoU tests becomes a candidate, the
 * candidates are sorted best first, and one pass takes a pair when both its boxes are still free.
 */
#include "scoring/box_matching.h"

#include <algorithm>
#include <tuple>

namespace veld {

std::vector<BoxPair> MatchBoxes(const std::vector<MatchBox>& reference,
                                const std::vector<MatchBox>& other, double minimumIoU,
                                bool acrossTypes) {
  std::vector<BoxPair> candidates;
  for (int r = 0; r < static_cast<int>(reference.size()); ++r) {
    for (int o = 0; o < static_cast<int>(other.size()); ++o) {
      if (!acrossTypes && reference[r].type != other[o].type) continue;
      const double iou = BoxIoU(reference[r].box, other[o].box);
      if (iou > 0 && iou >= minimumIoU) candidates.push_back(BoxPair{r, o, iou});
    }
  }
  std::sort(candidates.begin(), candidates.end(), [](const BoxPair& a, const BoxPair& b) {
    // Negating the IoU sorts it downwards while positions go upwards. No two candidates share both
    // positions, so the order is fixed although std::sort is not stable.
    return std::make_tuple(-a.iou, a.reference, a.other) <
           std::make_tuple(-b.iou, b.reference, b.other);
  });
  std::vector<bool> referenceTaken(reference.size()), otherTaken(other.size());
  std::vector<BoxPair> pairs;
  for (const BoxPair& pair : candidates) {
    if (referenceTaken[pair.reference] || otherTaken[pair.other]) continue;
    referenceTaken[pair.reference] = otherTaken[pair.other] = true;
    pairs.push_back(pair);
  }
  return pairs;
}

}  // namespace veld
