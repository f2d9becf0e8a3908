// The eleven classes of DocLayNet, the public benchmark of layout analysis,
// as a type set of their own: the type dialog can offer them instead of the
// seventeen types, and COCO and YOLO files can be written with exactly these
// categories. One table maps every kind of region onto them.
#ifndef VELD_MODEL_DOCLAYNET_TYPES_H_
#define VELD_MODEL_DOCLAYNET_TYPES_H_

#include <string>

namespace veld {

struct DocLayNetClass {
  int id;                  // DocLayNet's category id, 1..11
  const char* name;        // "Caption", as DocLayNet names it
  char accessKey;          // the letter of `name` (as it stands there) that chooses it in
                           // the type dialog, with or without Alt
  // The type name a region marked as this class gets: the one of the
  // seventeen that is this class where there is one ("caption", "maths"),
  // else a name of its own ("list-item").
  const char* typeName;
};

inline constexpr int kDocLayNetClassCount = 11;

// In DocLayNet's order of ids: kDocLayNetClasses[i].id == i + 1.
extern const DocLayNetClass kDocLayNetClasses[kDocLayNetClassCount];

// The DocLayNet class of a region type name: of the seventeen types, of the
// kinds page-content files bring (their elements' kinds and their text
// regions' types, "credit", "endnote", ...) and of DocLayNet's own names.
// Null for a kind that has no class (a separator, noise, an unknown or
// custom region, any other text).
const DocLayNetClass* DocLayNetClassOf(const std::string& typeName);

}  // namespace veld

#endif  // VELD_MODEL_DOCLAYNET_TYPES_H_
