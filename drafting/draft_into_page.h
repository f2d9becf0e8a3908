// What a draft adds to a page that the user is working on: only what no
// region there covers already, and what the job's own pages teach.
#ifndef VELD_DRAFTING_DRAFT_INTO_PAGE_H_
#define VELD_DRAFTING_DRAFT_INTO_PAGE_H_

#include <vector>

#include "model/document.h"
#include "model/records.h"

namespace veld {

// The drafted regions that overlap none of `existing` (IoU below 0.5 with
// each, boxes of their points); *skipped counts the others.
std::vector<Region> RegionsOverlappingNone(const std::vector<Region>& drafted,
                                           const std::vector<Region>& existing, int* skipped);

// The most example pages a draft in a job is fitted to: each costs an
// analysis of its own.
inline constexpr int kMaxExamplePages = 4;

// The pages of `document` that a draft of page `page` learns the job's
// conventions from: those whose regions are saved as they are (not changed
// since) and that hold some, `page` aside, the nearest first, at most
// kMaxExamplePages.
std::vector<int> ExamplePages(const Document& document, int page);

}  // namespace veld

#endif  // VELD_DRAFTING_DRAFT_INTO_PAGE_H_
