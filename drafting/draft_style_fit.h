// Fitting a draft to a job's conventions: from pages of the job that a
// person corrected, the style whose drafts of those same pages come closest
// to what the person made of them.
#ifndef VELD_DRAFTING_DRAFT_STYLE_FIT_H_
#define VELD_DRAFTING_DRAFT_STYLE_FIT_H_

#include <string>
#include <vector>

#include "drafting/draft_style.h"
#include "drafting/engine_layout.h"
#include "drafting/layout_engine.h"
#include "model/records.h"
#include "model/status.h"

namespace veld {

// One corrected page: what the engine found on it and the regions a person
// made of it (in its pixels).
struct DraftExample {
  EngineLayout layout;
  std::vector<Region> truth;
};

struct FitReport {
  int pages = 0;        // the examples fitted to
  std::string summary;  // what was chosen ("paragraph level, separators, ...")
};

// The style (level, separators, what running heads and feet, page numbers
// and notes in the margin become, the smallest region) whose drafts of the
// examples cost the least time to correct into their regions
// (MatchRegions), each choice tried in turn with the others held. No
// examples: the default style.
DraftStyle FitDraftStyle(const std::vector<DraftExample>& examples, FitReport* report = nullptr);

// The examples of `folder`: each page image there (PageImageExtensions) with
// its annotation file beside it (AnnotationFileNameFor) that reads whole,
// analysed by `engine`. Missing when the folder holds none; an image or a
// file that cannot be read is passed over.
Status ReadDraftExamples(LayoutEngine& engine, const std::string& folder,
                         std::vector<DraftExample>* examples);

// ReadDraftExamples then FitDraftStyle into *style.
Status FitDraftStyleToFolder(LayoutEngine& engine, const std::string& folder, DraftStyle* style,
                             FitReport* report);

}  // namespace veld

#endif  // VELD_DRAFTING_DRAFT_STYLE_FIT_H_
