// The one table from the layout engine's block types to the tool's region
// types (docs/formats.md shows it).
#ifndef VELD_DRAFTING_BLOCK_TYPES_H_
#define VELD_DRAFTING_BLOCK_TYPES_H_

namespace veld {

struct BlockTypeRule {
  int engineType;          // a tesseract PolyBlockType value
  const char* engineName;  // its name in tesseract ("PT_FLOWING_TEXT")
  // The region type a block of it becomes ("paragraph", "separator"); ""
  // when such blocks are left out of a draft.
  const char* regionType;
};

// Every engine block type, in the engine's order.
extern const BlockTypeRule kBlockTypeRules[];
extern const int kBlockTypeRuleCount;

// The region type of a block of `engineType`; "" for one left out, and for a
// value the table does not hold.
const char* RegionTypeOfBlock(int engineType);

// Whether blocks of `engineType` hold text lines that a draft splits into
// paragraphs (a table's are not).
bool IsTextBlock(int engineType);

}  // namespace veld

#endif  // VELD_DRAFTING_BLOCK_TYPES_H_
