/*
 * Makes ids with std::to_string and parses them with std::from_chars.
 */
#include "model/region_ids.h"

#include <charconv>
#include <system_error>

namespace veld {

void NumberRegionsFrom(std::vector<Region>& regions, std::size_t from) {
  for (std::size_t i = from; i < regions.size(); ++i) regions[i].regionID = std::to_string(i);
}

int PositionOfId(const std::string& id) {
  int value = -1;
  const char* end = id.data() + id.size();
  const auto [rest, error] = std::from_chars(id.data(), end, value);
  // `rest` must reach the end of the text; leading zeros pass, so "007" gives 7.
  if (id.empty() || error != std::errc() || rest != end || value < 0) return -1;
  return value;
}

}  // namespace veld
