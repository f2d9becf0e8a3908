// How a draft is cut and typed: the conventions of a job, which differ from
// one project's ground truth to another's. The defaults suit a page marked
// paragraph by paragraph, running heads and page numbers typed;
// FitDraftStyle (drafting/draft_style_fit.h) learns them from a job's
// corrected pages.
#ifndef VELD_DRAFTING_DRAFT_STYLE_H_
#define VELD_DRAFTING_DRAFT_STYLE_H_

namespace veld {

// The level text is drafted at: each block the engine found as one region,
// or each paragraph.
enum class DraftLevel { kBlock, kParagraph };

// What a draft does with the text that its position makes a running head, a
// running foot, a page number or a note in the margin.
enum class PlaceRule {
  kTyped,      // typed as such (pageheader, pagefooter, pagenumber, textonmargin)
  kParagraph,  // drafted as a plain paragraph
  kLeftOut,    // not drafted
};

struct DraftStyle {
  DraftLevel level = DraftLevel::kParagraph;
  // Whether rules between columns and under headings are drafted as
  // separator regions.
  bool separators = true;
  PlaceRule headers = PlaceRule::kTyped;
  PlaceRule footers = PlaceRule::kTyped;
  PlaceRule pageNumbers = PlaceRule::kTyped;
  PlaceRule marginalia = PlaceRule::kTyped;
  // Regions smaller than this share of the page's area are taken for noise.
  double minimumArea = 0.0004;
};

}  // namespace veld

#endif  // VELD_DRAFTING_DRAFT_STYLE_H_
