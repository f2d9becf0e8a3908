// What `veld compare` reports of an agreement: the JSON file and the table
// for people.
#ifndef VELD_COMMANDS_COMPARE_REPORT_H_
#define VELD_COMMANDS_COMPARE_REPORT_H_

#include <string>
#include <vector>

#include "scoring/agreement.h"

namespace veld {

// {"overall": F, "per_type": {TYPE: F, ...}, "per_page": {IMAGE: F, ...},
//  "disagreements": [{"page", "kind", "type", "box"[, "other_type",
//  "other_box"]}, ...]}, each F {"tp_50", "fp_50", "fn_50", "f1_50",
// "f1_50_95"}, a box [x0, y0, x1, y1] in image pixels. A disagreement's type
// and box are the reference's, an extra's the other's; a retype adds the
// other's. `agreement` is ScorePages of `pages`, whose names are distinct
// (as ReadComparison gives them). Texts that are not UTF-8
// have their faulty bytes replaced (U+FFFD).
std::string AgreementJson(const std::vector<ComparedPage>& pages, const Agreement& agreement);

// The types as rows (the table's types in its order, then the others by
// name, then "overall") with the figures as columns, then up to
// `lowestPages` pages by ascending f1_50_95 (then f1_50, then name).
std::string AgreementTable(const std::vector<ComparedPage>& pages, const Agreement& agreement,
                           int lowestPages);

}  // namespace veld

#endif  // VELD_COMMANDS_COMPARE_REPORT_H_
