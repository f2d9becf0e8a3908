/*
 * Holds a fixed table of elements, each with its allowed attributes and its ordered slots of child
 * elements, and answers lookups in it. A caller first gets an element's entry from
 * FindPage2019Element, then passes that entry to Page2019Allows for an attribute or to
 * Page2019Slot for a child's place in the order. Both lists are plain text with single blanks
 * between the names, and ListHolds compares whole words in them. The table is constant and the
 * lookups keep no state, so entries can be held and shared for as long as the program runs.
 */
#include "formats/page_2019_vocabulary.h"

#include <algorithm>
#include <iterator>

namespace veld {

namespace {

// Every region element may hold the others, in one choice.
#define REGIONS                                                                            \
  "TextRegion ImageRegion LineDrawingRegion GraphicRegion TableRegion ChartRegion MapRegion " \
  "SeparatorRegion MathsRegion ChemRegion MusicRegion AdvertRegion NoiseRegion UnknownRegion " \
  "CustomRegion"
// The blank at the end is needed: the compiler joins this literal to the one after it, and without
// the blank "continuation" and "orientation" would become one word. An element that uses it alone
// keeps the trailing blank, which ListHolds steps over without finding an empty word.
#define REGION_ATTRIBUTES "id custom comments continuation "
// Fills six slots, 0 to 5, the last of them holding all of REGIONS as one choice. What an element
// adds after it therefore starts at slot 6: "Grid" in TableRegion, "TextLine" in TextRegion. An
// entry added here moves those places and uses up room in the 12 slots.
#define REGION_SLOTS "AlternativeImage", "Coords", "UserDefined", "Labels", "Roles", REGIONS
// Has no blank at its end, unlike the region attributes, so a literal joined to it must begin with
// one, as " GraphemeGroup" does.
#define GLYPHS "Grapheme NonPrintingChar"

// Taken from the schema's complex types (base types' attributes and children
// first, as an extension adds its own after them).
const Page2019Element kElements[] = {
    {"AdvertRegion", REGION_ATTRIBUTES "orientation bgColour", {REGION_SLOTS}},
    {"AlternativeImage", "filename comments conf", {}},
    {"Baseline", "points conf", {}},
    {"Border", "", {"Coords"}},
    {"ChartRegion", REGION_ATTRIBUTES "orientation type numColours bgColour embText",
     {REGION_SLOTS}},
    {"ChemRegion", REGION_ATTRIBUTES "orientation bgColour", {REGION_SLOTS}},
    {"Comments", "", {}},
    {"Coords", "points conf", {}},
    {"Created", "", {}},
    {"Creator", "", {}},
    {"CustomRegion", REGION_ATTRIBUTES "type", {REGION_SLOTS}},
    {"Glyph", "id ligature symbol script production custom comments",
     {"AlternativeImage", "Coords", "Graphemes", "TextEquiv", "TextStyle", "UserDefined",
      "Labels"}},
    {"Grapheme", "id index ligature charType custom comments", {"TextEquiv", "Coords"}},
    {"GraphemeGroup", "id index ligature charType custom comments", {"TextEquiv", GLYPHS}},
    {"Graphemes", "", {GLYPHS " GraphemeGroup"}},
    {"GraphicRegion", REGION_ATTRIBUTES "orientation type numColours embText", {REGION_SLOTS}},
    {"Grid", "", {"GridPoints"}},
    {"GridPoints", "index points", {}},
    {"ImageRegion", REGION_ATTRIBUTES "orientation colourDepth bgColour embText", {REGION_SLOTS}},
    {"Label", "value type comments", {}},
    {"Labels", "externalModel externalId prefix comments", {"Label"}},
    {"LastChange", "", {}},
    {"Layer", "id zIndex caption", {"RegionRef"}},
    {"Layers", "", {"Layer"}},
    {"LineDrawingRegion", REGION_ATTRIBUTES "orientation penColour bgColour embText",
     {REGION_SLOTS}},
    {"MapRegion", REGION_ATTRIBUTES "orientation", {REGION_SLOTS}},
    {"MathsRegion", REGION_ATTRIBUTES "orientation bgColour", {REGION_SLOTS}},
    {"Metadata", "externalRef",
     {"Creator", "Created", "LastChange", "Comments", "UserDefined", "MetadataItem"}},
    {"MetadataItem", "type name value date", {"Labels"}},
    {"MusicRegion", REGION_ATTRIBUTES "orientation bgColour", {REGION_SLOTS}},
    {"NoiseRegion", REGION_ATTRIBUTES, {REGION_SLOTS}},
    {"NonPrintingChar", "id index ligature charType custom comments", {"TextEquiv"}},
    {"OrderedGroup", "id regionRef caption type continuation custom comments",
     {"UserDefined", "Labels", "RegionRefIndexed OrderedGroupIndexed UnorderedGroupIndexed"}},
    {"OrderedGroupIndexed", "id regionRef index caption type continuation custom comments",
     {"UserDefined", "Labels", "RegionRefIndexed OrderedGroupIndexed UnorderedGroupIndexed"}},
    {"Page",
     "imageFilename imageWidth imageHeight imageXResolution imageYResolution "
     "imageResolutionUnit custom orientation type primaryLanguage secondaryLanguage "
     "primaryScript secondaryScript readingDirection textLineOrder conf",
     {"AlternativeImage", "Border", "PrintSpace", "ReadingOrder", "Layers", "Relations",
      "TextStyle", "UserDefined", "Labels", REGIONS}},
    {"PcGts", "pcGtsId", {"Metadata", "Page"}},
    {"PlainText", "", {}},
    {"PrintSpace", "", {"Coords"}},
    {"ReadingOrder", "conf", {"OrderedGroup UnorderedGroup"}},
    {"RegionRef", "regionRef", {}},
    {"RegionRefIndexed", "index regionRef", {}},
    {"Relation", "id type custom comments", {"Labels", "SourceRegionRef", "TargetRegionRef"}},
    {"Relations", "", {"Relation"}},
    {"Roles", "", {"TableCellRole"}},
    {"SeparatorRegion", REGION_ATTRIBUTES "orientation colour", {REGION_SLOTS}},
    {"SourceRegionRef", "regionRef", {}},
    {"TableCellRole", "rowIndex columnIndex rowSpan colSpan header", {}},
    {"TableRegion",
     REGION_ATTRIBUTES "orientation rows columns lineColour bgColour lineSeparators embText",
     {REGION_SLOTS, "Grid"}},
    {"TargetRegionRef", "regionRef", {}},
    {"TextEquiv", "index conf dataType dataTypeDetails comments", {"PlainText", "Unicode"}},
    {"TextLine",
     "id primaryLanguage primaryScript secondaryScript readingDirection production custom "
     "comments index",
     {"AlternativeImage", "Coords", "Baseline", "Word", "TextEquiv", "TextStyle", "UserDefined",
      "Labels"}},
    {"TextRegion",
     REGION_ATTRIBUTES
     "orientation type leading readingDirection textLineOrder readingOrientation indented "
     "align primaryLanguage secondaryLanguage primaryScript secondaryScript production",
     {REGION_SLOTS, "TextLine", "TextEquiv", "TextStyle"}},
    {"TextStyle",
     "fontFamily serif monospace fontSize xHeight kerning textColour textColourRgb bgColour "
     "bgColourRgb reverseVideo bold italic underlined underlineStyle subscript superscript "
     "strikethrough smallCaps letterSpaced",
     {}},
    {"Unicode", "", {}},
    {"UnknownRegion", REGION_ATTRIBUTES, {REGION_SLOTS}},
    {"UnorderedGroup", "id regionRef caption type continuation custom comments",
     {"UserDefined", "Labels", "RegionRef OrderedGroup UnorderedGroup"}},
    {"UnorderedGroupIndexed", "id regionRef index caption type continuation custom comments",
     {"UserDefined", "Labels", "RegionRef OrderedGroup UnorderedGroup"}},
    {"UserAttribute", "name description type value", {}},
    {"UserDefined", "", {"UserAttribute"}},
    {"Word",
     "id language primaryScript secondaryScript readingDirection production custom comments",
     {"AlternativeImage", "Coords", "Glyph", "TextEquiv", "TextStyle", "UserDefined", "Labels"}},
};

#undef REGIONS
#undef REGION_ATTRIBUTES
#undef REGION_SLOTS
#undef GLYPHS

// Whether the space-separated `list` holds the word `word`.
bool ListHolds(std::string_view list, std::string_view word) {
  std::size_t at = 0;
  while (at < list.size()) {
    std::size_t end = list.find(' ', at);
    if (end == std::string_view::npos) end = list.size();
    // Whole words are compared, so "Grid" is not found in "GridPoints", as a plain substring
    // search would have it. In "id index", the word "index" is missed at 0 to 2 and found at 3 to
    // 8.
    if (list.substr(at, end - at) == word) return true;
    // After the last word this is one past the end of the list, which the loop condition catches
    // before substr could be called with it.
    at = end + 1;
  }
  return false;
}

}  // namespace

const Page2019Element* FindPage2019Element(std::string_view name) {
  // A scan from the front, so the table's alphabetical order is for readers and a new entry works
  // wherever it stands. The comparison is exact and of local names: a name with its prefix still
  // on it, such as "pc:TextLine", is not found.
  const auto found =
      std::find_if(std::begin(kElements), std::end(kElements),
                   [name](const Page2019Element& element) { return element.name == name; });
  return found != std::end(kElements) ? found : nullptr;
}

bool Page2019Allows(const Page2019Element& element, std::string_view name) {
  // rfind with position 0 can match only at the very start, so it tests for a prefix without
  // searching the rest of the name. The colon is part of the prefix, so a name that merely begins
  // with "xmlns" is looked up in the list like others.
  if (name == "xmlns" || name.rfind("xmlns:", 0) == 0 || name.rfind("xsi:", 0) == 0) return true;
  return ListHolds(element.attributes, name);
}

int Page2019Slot(const Page2019Element& element, std::string_view child) {
  for (int slot = 0; slot < static_cast<int>(std::size(element.slots)); ++slot) {
    // Slots that an entry does not fill are empty views, so the first empty one ends its children.
    // An empty string put between two others would hide those after it.
    if (element.slots[slot].empty()) break;
    // The names of one choice share a number: in Page, "TextRegion" and "TableRegion" both give 9,
    // so the slot sets no order between them. In TextLine, "Coords" gives 1 and "Word" gives 3.
    if (ListHolds(element.slots[slot], child)) return slot;
  }
  // Less than every real slot, so a caller that orders children by slot has to test for it first,
  // or an unknown child would sort before those of slot 0.
  return -1;
}

}  // namespace veld
