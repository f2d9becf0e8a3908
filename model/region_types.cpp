/*
 * Holds the constant tables of region types and answers lookups in them by number, name or access
 * key. A number becomes an index directly, while names and letters are searched for from the first
 * row on, so the first row that fits wins. RegionClassOf goes through FindRegionType before it
 * turns to the file kinds. The tables are constant, so a pointer to an entry stays good while the
 * program runs.
 */
#include "model/region_types.h"

namespace veld {

// The dialog groups the types as their classes do: the nine text types in
// the first three rows, the three image types in the fourth, the other five
// in the last two.
const RegionTypeEntry kRegionTypes[kRegionTypeCount] = {
    {1, 1004, "Paragraph", 'P', 0, 0, "paragraph", "textRegion", "TextRegion", "paragraph", ""},
    {2, 1005, "Page Header", 'H', 1, 0, "pageheader", "textRegion", "TextRegion", "header", ""},
    {3, 1006, "Title", 'T', 2, 0, "title", "textRegion", "TextRegion", "heading", "title"},
    {4, 1007, "Sub-Title", 'S', 0, 1, "subtitle", "textRegion", "TextRegion", "heading",
     "subtitle"},
    {5, 1008, "Page Footer", 'F', 1, 1, "pagefooter", "textRegion", "TextRegion", "footer", ""},
    {6, 1009, "Foot Note", 'N', 2, 1, "footnote", "textRegion", "TextRegion", "footnote", ""},
    {7, 1010, "Page Number", 'b', 0, 2, "pagenumber", "textRegion", "TextRegion", "page-number",
     ""},
    {8, 1011, "Text on Margin", 'x', 1, 2, "textonmargin", "textRegion", "TextRegion", "marginalia",
     ""},
    {9, 1012, "Caption", 'C', 2, 2, "caption", "textRegion", "TextRegion", "caption", ""},
    {10, 1013, "Image", 'I', 0, 3, "image", "imageRegion", "ImageRegion", "", ""},
    {11, 1014, "Line Drawing", 'L', 1, 3, "linedrawing", "imageRegion", "LineDrawingRegion", "",
     ""},
    {12, 1015, "Graphic", 'G', 2, 3, "graphic", "imageRegion", "GraphicRegion", "", ""},
    {13, 1016, "Table", 'a', 0, 4, "table", "otherRegion", "TableRegion", "", ""},
    {14, 1017, "Chart", 'r', 1, 4, "chart", "otherRegion", "ChartRegion", "", ""},
    {15, 1018, "Maths", 'M', 0, 5, "maths", "otherRegion", "MathsRegion", "", ""},
    {16, 1019, "Music", 'u', 1, 5, "music", "otherRegion", "MusicRegion", "", ""},
    {17, 1020, "Chem", 'e', 2, 5, "chem", "otherRegion", "ChemRegion", "", ""},
};

// "separator" reaches a save only in regions read from a file, and counts as
// an other region; the rest have no class of their own.
const FileRegionKind kFileRegionKinds[kFileRegionKindCount] = {
    {"separator", "otherRegion", "SeparatorRegion"}, {"noise", "unknown", "NoiseRegion"},
    {"advert", "unknown", "AdvertRegion"},           {"map", "unknown", "MapRegion"},
    {"custom", "unknown", "CustomRegion"},           {"unknown", "unknown", "UnknownRegion"},
};

// Each regionClass in the two tables above has to be one of these texts, as RegionClassOf hands it
// out unchanged.
const char* const kRegionClasses[kRegionClassCount] = {"textRegion", "imageRegion", "otherRegion",
                                                       "unknown"};

std::string RegionTypeName(int number) {
  if (number < 1 || number > kRegionTypeCount) return "unknown";
  // Relies on the rows standing in number order: 13 reads index 12, "table".
  return kRegionTypes[number - 1].typeName;
}

const RegionTypeEntry* FindRegionType(const std::string& typeName) {
  for (const RegionTypeEntry& entry : kRegionTypes) {
    if (typeName == entry.typeName) return &entry;
  }
  return nullptr;
}

int RegionTypeOfKey(char letter) {
  const auto lower = [](char c) {
    // Folds ASCII letters alone, whatever the locale.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  for (const RegionTypeEntry& entry : kRegionTypes) {
    // Both sides are folded because the table mixes cases ('P', but 'b' and 'x'): 'B' finds 7.
    // Keys must differ by more than case, or the later row could never be chosen.
    if (lower(entry.accessKey) == lower(letter)) return entry.number;
  }
  return -1;
}

std::string RegionClassOf(const std::string& typeName) {
  if (const RegionTypeEntry* entry = FindRegionType(typeName)) return entry->regionClass;
  for (const FileRegionKind& kind : kFileRegionKinds) {
    if (typeName == kind.typeName) return kind.regionClass;
  }
  // The same text as "noise" or "map" gets, so the class alone does not tell a listed kind from an
  // unlisted name.
  return "unknown";
}

}  // namespace veld
