// The region types, in one table: the number a choice gives, the radio button
// that gives it and where it stands in the type dialog, the type name that
// regions and files carry, the region class of the tool's own dialect, and
// the element (and its type) that stands for it in page-content files. Beside
// it the kinds that only files bring ("separator", "noise", ...): the type
// dialog never offers them, but they are read and written like the others.
#ifndef VELD_MODEL_REGION_TYPES_H_
#define VELD_MODEL_REGION_TYPES_H_

#include <string>

namespace veld {

struct RegionTypeEntry {
  int number;              // 1..17
  int radioId;             // control id of its radio button: number + 1003
  const char* buttonText;  // "Paragraph"
  char accessKey;          // the letter of buttonText that chooses it: 'P'
  int column;              // where its radio button stands: column 0..2,
  int row;                 // row 0..5
  const char* typeName;    // "paragraph"
  const char* regionClass; // "textRegion", "imageRegion" or "otherRegion"
  const char* pageElement; // "TextRegion"
  const char* pageType;    // its type attribute ("paragraph"); "" for none
  // For the two kinds of heading: the type of the "structure" entry of the
  // element's custom attribute that tells them apart; "" for the others.
  const char* pageStructure;
};

inline constexpr int kRegionTypeCount = 17;
inline constexpr int kFirstRadioId = 1004;

// The table, by number: kRegionTypes[i].number == i + 1.
extern const RegionTypeEntry kRegionTypes[kRegionTypeCount];

// A kind of region that files bring besides the seventeen types.
struct FileRegionKind {
  const char* typeName;     // "separator"
  const char* regionClass;  // "otherRegion", or "unknown"
  const char* pageElement;  // "SeparatorRegion"
};

inline constexpr int kFileRegionKindCount = 6;
extern const FileRegionKind kFileRegionKinds[kFileRegionKindCount];

// The region classes of the own dialect, which are its region elements' tag
// names: the classes of the table and "unknown".
inline constexpr int kRegionClassCount = 4;
extern const char* const kRegionClasses[kRegionClassCount];

// The type name of a type number; "unknown" for any number outside 1..17
// (-2 before the first choice, -1 after a dialog closed without one).
std::string RegionTypeName(int number);

// The entry of a type name (exact, case-sensitive), or nullptr for a text
// that is none of the seventeen.
const RegionTypeEntry* FindRegionType(const std::string& typeName);

// The number (1..17) of the type whose access key is `letter`, in either
// case (the letter that checks it in the type dialog); -1 for none.
int RegionTypeOfKey(char letter);

// The region class of a type name: the class of its entry or of its file
// kind; "unknown" for every other text ("unknown" and "" included).
std::string RegionClassOf(const std::string& typeName);

}  // namespace veld

#endif  // VELD_MODEL_REGION_TYPES_H_
