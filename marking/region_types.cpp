/*
 * Holds the fixed table of region types and looks up a type's name by its number.
 */
#include "marking/region_types.h"

namespace veld {

// Rows must stay in number order without gaps, because RegionTypeName finds a row by index and
// does not search for the number.
const RegionTypeEntry kRegionTypes[kRegionTypeCount] = {
    {1, 1004, "Paragraph", "paragraph"},
    {2, 1005, "Page Header", "pageheader"},
    {3, 1006, "Title", "title"},
    {4, 1007, "Sub-Title", "subtitle"},
    {5, 1008, "Page Footer", "pagefooter"},
    {6, 1009, "Foot Note", "footnote"},
    {7, 1010, "Page Number", "pagenumber"},
    {8, 1011, "Text on Margin", "textonmargin"},
    {9, 1012, "Caption", "caption"},
    {10, 1013, "Image", "image"},
    {11, 1014, "Line Drawing", "linedrawing"},
    {12, 1015, "Graphic", "graphic"},
    {13, 1016, "Table", "table"},
    {14, 1017, "Chart", "chart"},
    {15, 1018, "Maths", "maths"},
    {16, 1019, "Music", "music"},
    {17, 1020, "Chem", "chem"},
};

// Number 3 reads row 2, "title"; the range check keeps 0 and negative numbers from indexing before
// the table.
std::string RegionTypeName(int number) {
  if (number < 1 || number > kRegionTypeCount) return "unknown";
  return kRegionTypes[number - 1].typeName;
}

}  // namespace veld
