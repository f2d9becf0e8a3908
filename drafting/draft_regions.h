// From what the layout engine found on a page to the regions of a draft:
// text cut at the style's level (paragraphs split where a blank gap or an
// indent shows one, blocks the engine split merged again), noise and the
// scan's own edges left out, headings, running heads and feet, page
// numbers and notes in the margin typed by size and position.
#ifndef VELD_DRAFTING_DRAFT_REGIONS_H_
#define VELD_DRAFTING_DRAFT_REGIONS_H_

#include <vector>

#include "drafting/draft_style.h"
#include "drafting/engine_layout.h"
#include "model/records.h"

namespace veld {

// The regions of a draft of `layout`, in the page's pixels, each a box of
// four corners clockwise from the top-left, in reading order (the engine's),
// numbered from "0". Pure: the same layout and style give the same regions.
std::vector<Region> DraftRegions(const EngineLayout& layout, const DraftStyle& style);

}  // namespace veld

#endif  // VELD_DRAFTING_DRAFT_REGIONS_H_
