// One-to-one matching of the boxes of two annotations of a page: the core of
// every comparison of two people's (or a person's and a program's) regions.
#ifndef VELD_SCORING_BOX_MATCHING_H_
#define VELD_SCORING_BOX_MATCHING_H_

#include <vector>

#include "model/box_iou.h"

namespace veld {

// A box to match and its type, as a number the caller gives each type name.
struct MatchBox {
  int type = 0;
  Box box;
};

// A matched pair: positions in the reference's and in the other's list, and
// their boxes' IoU.
struct BoxPair {
  int reference = -1;
  int other = -1;
  double iou = 0;
};

// Matches `reference` against `other` one to one. The candidates are the
// pairs of the same type (of any types when `acrossTypes`) whose IoU is at
// least `minimumIoU` (>= 0 < minimumIoU <= 1) and above zero; they are taken
// by descending IoU, a tie going to the lower reference position and then
// the lower other position, and a pair is taken when neither of its boxes
// has been taken yet. Returns the pairs in the order taken.
//
// The order does not depend on the threshold, so for every t >= minimumIoU
// the pairs of the result with iou >= t are exactly what matching at t would
// give: one matching serves every threshold. The work is the pairs of one
// page: quadratic in its boxes, a sort of its candidates.
std::vector<BoxPair> MatchBoxes(const std::vector<MatchBox>& reference,
                                const std::vector<MatchBox>& other, double minimumIoU,
                                bool acrossTypes);

}  // namespace veld

#endif  // VELD_SCORING_BOX_MATCHING_H_
