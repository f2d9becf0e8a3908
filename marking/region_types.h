// The seventeen region types: the number a choice gives, the radio button that
// gives it, and the type name that regions and files carry.
#ifndef VELD_MARKING_REGION_TYPES_H_
#define VELD_MARKING_REGION_TYPES_H_

#include <string>

namespace veld {

struct RegionTypeEntry {
  int number;              // 1..17
  int radioId;             // control id of its radio button: number + 1003
  const char* buttonText;  // "Paragraph"
  const char* typeName;    // "paragraph"
};

inline constexpr int kRegionTypeCount = 17;
inline constexpr int kFirstRadioId = 1004;

// The table, by number: kRegionTypes[i].number == i + 1.
extern const RegionTypeEntry kRegionTypes[kRegionTypeCount];

// The type name of a type number; "unknown" for any number outside 1..17
// (-2 before the first choice, -1 after a dialog closed without one).
std::string RegionTypeName(int number);

}  // namespace veld

#endif  // VELD_MARKING_REGION_TYPES_H_
