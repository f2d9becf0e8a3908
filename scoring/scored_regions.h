// The regions of an annotation as the comparison takes them: each its type
// and its box, by its place in the annotation's list.
#ifndef VELD_SCORING_SCORED_REGIONS_H_
#define VELD_SCORING_SCORED_REGIONS_H_

#include <vector>

#include "model/records.h"
#include "scoring/agreement.h"

namespace veld {

// The regions of `regions` (image pixels) that have a box, each with its
// position in `regions`. A region with fewer than two distinct points has
// nothing to compare: it is left out and counted in `*leftOut` (may be null).
std::vector<ScoredRegion> ScoredRegionsOf(const std::vector<Region>& regions, int* leftOut);

}  // namespace veld

#endif  // VELD_SCORING_SCORED_REGIONS_H_
