// The rule of region ids: the id of a region is the decimal text of its
// position in its list ("0", "1", ...). Everything that numbers regions or
// looks a region up by its id uses these two.
#ifndef VELD_MODEL_REGION_IDS_H_
#define VELD_MODEL_REGION_IDS_H_

#include <cstddef>
#include <string>
#include <vector>

#include "model/records.h"

namespace veld {

// Gives the regions from position `from` on the ids of their positions.
void NumberRegionsFrom(std::vector<Region>& regions, std::size_t from = 0);

// The position that `id` names, or -1 when it names none: the whole text
// must be a decimal number that fits an int ("n", "", "2a", "-1" name none).
int PositionOfId(const std::string& id);

}  // namespace veld

#endif  // VELD_MODEL_REGION_IDS_H_
