// The order in which file names are listed for people: "p2" before "p10".
#ifndef VELD_MODEL_NATURAL_ORDER_H_
#define VELD_MODEL_NATURAL_ORDER_H_

#include <string_view>

namespace veld {

// Whether `a` comes before `b` in natural order: run by run, a run of ASCII
// digits against a run of digits by its value (of any length: "007" and "7"
// are equal, "10" comes after "9"), any other byte against any other by its
// value with ASCII letters in one case ("Page" and "page" are equal); a name
// that is the start of the other comes first. Names equal so are ordered by
// their plain bytes, so that the order is total and the same on every run.
bool NaturalLess(std::string_view a, std::string_view b);

}  // namespace veld

#endif  // VELD_MODEL_NATURAL_ORDER_H_
