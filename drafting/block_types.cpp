#include "drafting/block_types.h"

#include <tesseract/publictypes.h>

using namespace tesseract;  // NOLINT: the table names the engine's own enumerators

namespace veld {

// Tesseract tells no line drawing from a photograph, no chart from either;
// headings become titles here and the draft makes the lesser ones subtitles
// (drafting/draft_regions.cpp). Inline equations are text with a formula in
// it; noise and what the engine could not type are left out.
const BlockTypeRule kBlockTypeRules[] = {
    {PT_UNKNOWN, "PT_UNKNOWN", ""},
    {PT_FLOWING_TEXT, "PT_FLOWING_TEXT", "paragraph"},
    {PT_HEADING_TEXT, "PT_HEADING_TEXT", "title"},
    {PT_PULLOUT_TEXT, "PT_PULLOUT_TEXT", "paragraph"},
    {PT_EQUATION, "PT_EQUATION", "maths"},
    {PT_INLINE_EQUATION, "PT_INLINE_EQUATION", "paragraph"},
    {PT_TABLE, "PT_TABLE", "table"},
    {PT_VERTICAL_TEXT, "PT_VERTICAL_TEXT", "paragraph"},
    {PT_CAPTION_TEXT, "PT_CAPTION_TEXT", "caption"},
    {PT_FLOWING_IMAGE, "PT_FLOWING_IMAGE", "image"},
    {PT_HEADING_IMAGE, "PT_HEADING_IMAGE", "image"},
    {PT_PULLOUT_IMAGE, "PT_PULLOUT_IMAGE", "image"},
    {PT_HORZ_LINE, "PT_HORZ_LINE", "separator"},
    {PT_VERT_LINE, "PT_VERT_LINE", "separator"},
    {PT_NOISE, "PT_NOISE", ""},
};
const int kBlockTypeRuleCount = sizeof(kBlockTypeRules) / sizeof(kBlockTypeRules[0]);
static_assert(sizeof(kBlockTypeRules) / sizeof(kBlockTypeRules[0]) == PT_COUNT,
              "every engine block type has its row");

const char* RegionTypeOfBlock(int engineType) {
  for (const BlockTypeRule& rule : kBlockTypeRules) {
    if (rule.engineType == engineType) return rule.regionType;
  }
  return "";
}

bool IsTextBlock(int engineType) {
  // A table is drawn whole, whatever lines the engine found in it.
  return engineType >= 0 && engineType < PT_COUNT && engineType != PT_TABLE &&
         PTIsTextType(static_cast<PolyBlockType>(engineType));
}

}  // namespace veld
