// The draft's own rules on made-up layouts: how text is cut, joined, typed
// and left out, and how a style fits examples. No engine runs here.
#include <gtest/gtest.h>

#include <tesseract/publictypes.h>

#include <set>

#include "drafting/block_types.h"
#include "drafting/draft_regions.h"
#include "drafting/draft_style_fit.h"
#include "drafting/match_score.h"
#include "model/box_iou.h"
#include "model/region_types.h"

namespace veld {
namespace {

// A text block of `lines` lines of 20 pixels with gaps of 10, from (x, y),
// `width` wide, as one paragraph.
EngineBlock TextBlock(int x, int y, int width, int lines, int type = tesseract::PT_FLOWING_TEXT) {
  EngineBlock block;
  block.engineType = type;
  EngineParagraph paragraph;
  for (int i = 0; i < lines; ++i) paragraph.lines.push_back(cv::Rect(x, y + 30 * i, width, 20));
  paragraph.box = cv::Rect(x, y, width, 30 * lines - 10);
  block.box = paragraph.box;
  block.paragraphs.push_back(paragraph);
  return block;
}

EngineLayout Page(std::vector<EngineBlock> blocks) {
  EngineLayout layout;
  layout.width = 1000;
  layout.height = 1400;
  layout.blocks = std::move(blocks);
  return layout;
}

std::vector<std::string> TypesOf(const std::vector<Region>& regions) {
  std::vector<std::string> types;
  for (const Region& region : regions) types.push_back(region.regionType);
  return types;
}

TEST(BlockTypes, EveryEngineTypeHasOneRowInOrderOfAKnownRegionTypeOrLeftOut) {
  ASSERT_EQ(kBlockTypeRuleCount, tesseract::PT_COUNT);
  struct Case {
    int engine;
    const char* type;
  } const cases[] = {
      {tesseract::PT_FLOWING_TEXT, "paragraph"}, {tesseract::PT_HEADING_TEXT, "title"},
      {tesseract::PT_CAPTION_TEXT, "caption"},   {tesseract::PT_TABLE, "table"},
      {tesseract::PT_FLOWING_IMAGE, "image"},    {tesseract::PT_HEADING_IMAGE, "image"},
      {tesseract::PT_HORZ_LINE, "separator"},    {tesseract::PT_VERT_LINE, "separator"},
      {tesseract::PT_EQUATION, "maths"},         {tesseract::PT_NOISE, ""},
      {tesseract::PT_UNKNOWN, ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(RegionTypeOfBlock(c.engine), c.type) << c.engine;
  for (int i = 0; i < kBlockTypeRuleCount; ++i) {
    const BlockTypeRule& rule = kBlockTypeRules[i];
    EXPECT_EQ(rule.engineType, i) << rule.engineName;
    const std::string type = rule.regionType;
    EXPECT_TRUE(type.empty() || type == "separator" || FindRegionType(type) != nullptr)
        << rule.engineName << " becomes " << type;
  }
  EXPECT_STREQ(RegionTypeOfBlock(tesseract::PT_COUNT), "");
  EXPECT_FALSE(IsTextBlock(tesseract::PT_TABLE));
  EXPECT_TRUE(IsTextBlock(tesseract::PT_CAPTION_TEXT));
}

TEST(DraftRegions, CutsAParagraphAtAGapAShortLastLineOrARightSetLineAndKeepsBlocksWhole) {
  EngineBlock block = TextBlock(100, 300, 800, 4);
  // Lines 5 and 6 after a gap of two lines; 6 ends short, so 7 opens a
  // paragraph; 8 is set to the right (a signature).
  std::vector<cv::Rect>& lines = block.paragraphs[0].lines;
  lines.push_back(cv::Rect(100, 300 + 30 * 4 + 40, 800, 20));
  lines.push_back(cv::Rect(100, 300 + 30 * 5 + 40, 400, 20));
  lines.push_back(cv::Rect(130, 300 + 30 * 6 + 40, 770, 20));
  lines.push_back(cv::Rect(600, 300 + 30 * 7 + 40, 300, 20));
  block.paragraphs[0].box = block.box = cv::Rect(100, 300, 800, 30 * 8 + 30);
  const std::vector<Region> paragraphs = DraftRegions(Page({block}), DraftStyle());
  ASSERT_EQ(paragraphs.size(), 4u);
  EXPECT_EQ(BoundingBoxOf(paragraphs[0].regionPoints), cv::Rect(100, 300, 800, 110));
  EXPECT_EQ(BoundingBoxOf(paragraphs[1].regionPoints), cv::Rect(100, 460, 800, 50));
  EXPECT_EQ(BoundingBoxOf(paragraphs[2].regionPoints).y, 300 + 30 * 6 + 40);
  EXPECT_EQ(BoundingBoxOf(paragraphs[3].regionPoints).x, 600);
  EXPECT_EQ(paragraphs[3].regionID, "3");

  DraftStyle blocks;
  blocks.level = DraftLevel::kBlock;
  EXPECT_EQ(DraftRegions(Page({block}), blocks).size(), 1u);
}

TEST(DraftRegions, TakesAFirstLineSetInForANewParagraphButAnEngineCutUnderAFullLineForNone) {
  // Five flush lines, the third set in and running to the edge.
  EngineBlock indented = TextBlock(100, 300, 800, 5);
  indented.paragraphs[0].lines[2] = cv::Rect(130, 360, 770, 20);
  const std::vector<Region> two = DraftRegions(Page({indented}), DraftStyle());
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(BoundingBoxOf(two[1].regionPoints).y, 360);
  // The engine's two paragraphs, the first's last line running to the
  // edge and the second going on flush under it: one.
  EngineBlock cut = TextBlock(100, 300, 800, 4);
  EngineParagraph second = cut.paragraphs[0];
  cut.paragraphs[0].lines.resize(2);
  second.lines.erase(second.lines.begin(), second.lines.begin() + 2);
  cut.paragraphs.push_back(second);
  EXPECT_EQ(DraftRegions(Page({cut}), DraftStyle()).size(), 1u);
}

TEST(DraftRegions, JoinsTheLastLinesOfAListItemOnAHangingIndent) {
  // The engine's blocks: an item of two lines, its last line set in on a
  // block of its own, the next item.
  EngineLayout page = Page({TextBlock(100, 300, 800, 2), TextBlock(130, 360, 200, 1),
                            TextBlock(100, 390, 800, 2)});
  const std::vector<Region> items = DraftRegions(page, DraftStyle());
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(BoundingBoxOf(items[0].regionPoints), cv::Rect(100, 300, 800, 80));
}

TEST(DraftRegions, JoinsAColumnTheEngineCutInTwoButNotTwoColumns) {
  // The second block goes on under the first at the usual leading.
  const EngineLayout cut = Page({TextBlock(100, 300, 800, 5), TextBlock(100, 450, 800, 5)});
  ASSERT_EQ(DraftRegions(cut, DraftStyle()).size(), 1u);
  EXPECT_EQ(BoundingBoxOf(DraftRegions(cut, DraftStyle())[0].regionPoints),
            cv::Rect(100, 300, 800, 290));
  // Side by side, or with a paragraph's gap between: two.
  EXPECT_EQ(DraftRegions(Page({TextBlock(100, 300, 380, 8), TextBlock(520, 300, 380, 8)}),
                         DraftStyle()).size(), 2u);
  EXPECT_EQ(DraftRegions(Page({TextBlock(100, 300, 800, 5), TextBlock(100, 480, 800, 5)}),
                         DraftStyle()).size(), 2u);
}

TEST(DraftRegions, TypesHeadingsRunningHeadsPageNumbersAndMarginsByPlaceAndLeavesOutNoise) {
  EngineBlock heading = TextBlock(200, 150, 600, 1);
  heading.paragraphs[0].lines[0].height = 50;  // letters 2.5 times the body's
  heading.paragraphs[0].box.height = heading.box.height = 50;
  EngineBlock border;  // the dark edge of the scan along the top and left
  border.engineType = tesseract::PT_PULLOUT_IMAGE;
  border.box = cv::Rect(0, 0, 1000, 60);
  EngineBlock picture;
  picture.engineType = tesseract::PT_FLOWING_IMAGE;
  picture.box = cv::Rect(150, 900, 500, 300);
  EngineBlock speck = TextBlock(500, 1250, 8, 1);
  speck.paragraphs[0].lines[0].height = 6;
  speck.paragraphs[0].box.height = speck.box.height = 6;
  EngineBlock rule;
  rule.engineType = tesseract::PT_HORZ_LINE;
  rule.box = cv::Rect(100, 260, 800, 4);
  const EngineLayout layout = Page({
      border,
      TextBlock(100, 80, 500, 1),           // running head, alone at the top
      TextBlock(880, 80, 40, 1),            // its page number, on the same band
      heading, rule,
      TextBlock(100, 300, 800, 15),         // the body
      TextBlock(10, 320, 70, 3),            // a note in the margin
      picture, speck,
      TextBlock(480, 1340, 40, 1),          // the page number at the foot
  });
  EXPECT_EQ(TypesOf(DraftRegions(layout, DraftStyle())),
            (std::vector<std::string>{"pageheader", "pagenumber", "title", "separator",
                                      "paragraph", "textonmargin", "image", "pagenumber"}));
  DraftStyle other;
  other.separators = false;
  other.pageNumbers = PlaceRule::kLeftOut;
  other.headers = PlaceRule::kParagraph;
  other.marginalia = PlaceRule::kLeftOut;
  EXPECT_EQ(TypesOf(DraftRegions(layout, other)),
            (std::vector<std::string>{"paragraph", "title", "paragraph", "image"}));
}

Region Box(const std::string& type, int x, int y, int width, int height) {
  return Region(type, "",
                {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}});
}

TEST(MatchRegions, MatchesOneToOneFromHalfOverlapSeparatorsAsideAndCountsTheCorrection) {
  const std::vector<Region> truth = {Box("paragraph", 0, 0, 100, 100),
                                     Box("title", 0, 200, 100, 50),
                                     Box("separator", 0, 190, 100, 2),
                                     Box("paragraph", 500, 500, 100, 100)};
  const std::vector<Region> drafted = {Box("paragraph", 0, 0, 100, 100),   // exact
                                       Box("paragraph", 0, 0, 100, 90),    // a second, unmatched
                                       Box("subtitle", 0, 205, 100, 50),   // off, retyped
                                       Box("separator", 0, 400, 100, 2)};  // aside
  const PageMatch match = MatchRegions(truth, drafted, 1000, 1000);
  EXPECT_EQ(match.truth, 3);
  EXPECT_EQ(match.drafted, 3);
  EXPECT_EQ(match.matched, 2);
  EXPECT_EQ(match.wrongTypes, 1);
  EXPECT_EQ(match.sidesOff, 2);  // top and bottom 5 px off, more than 4
  EXPECT_DOUBLE_EQ(match.F1(), 2.0 * 2 / 6);
  const CorrectionTimes t;
  EXPECT_NEAR(match.seconds,
              t.decide + t.key + 2 * 2 * t.point + t.key +
                  (t.decide + 2 * (t.point + t.key) + 2 * t.key) + (t.point + t.key),
              1e-9);
  EXPECT_DOUBLE_EQ(MatchRegions({}, {}, 10, 10).F1(), 1.0);
  EXPECT_DOUBLE_EQ(BoxIoU(cv::Rect(0, 0, 10, 10), cv::Rect(5, 0, 10, 10)), 50.0 / 150.0);
  EXPECT_DOUBLE_EQ(BoxIoU(cv::Rect(0, 0, 10, 10), cv::Rect(20, 0, 10, 10)), 0.0);
}

TEST(FitDraftStyle, LearnsTheLevelAndWhatTheJobLeavesOut) {
  // A job that marks whole blocks and leaves page numbers out.
  std::vector<DraftExample> examples;
  for (int page = 0; page < 3; ++page) {
    EngineBlock body = TextBlock(100, 300, 800, 4);
    EngineParagraph second;
    for (int i = 0; i < 4; ++i) second.lines.push_back(cv::Rect(100, 460 + 30 * i + page * 10, 800, 20));
    second.box = cv::Rect(100, 460 + page * 10, 800, 110);
    body.paragraphs.push_back(second);
    body.box = cv::Rect(100, 300, 800, 270 + page * 10);
    DraftExample example;
    example.layout = Page({body, TextBlock(480, 1340, 40, 1)});
    example.truth = {Box("paragraph", 100, 300, 800, 270 + page * 10)};
    examples.push_back(example);
  }
  FitReport report;
  const DraftStyle style = FitDraftStyle(examples, &report);
  EXPECT_EQ(style.level, DraftLevel::kBlock);
  EXPECT_EQ(style.pageNumbers, PlaceRule::kLeftOut);
  EXPECT_EQ(report.pages, 3);
  EXPECT_NE(report.summary.find("block level"), std::string::npos) << report.summary;
  EXPECT_EQ(FitDraftStyle({}).level, DraftStyle().level);
}

}  // namespace
}  // namespace veld
