// How close a draft is to a page's ground truth: regions matched one to one
// at an intersection over union of at least 0.5 (separators aside), and the
// time a person would take to correct the draft into it by a keystroke-level
// estimate. Small on purpose: a fuller comparison of two annotations can
// take its place.
#ifndef VELD_DRAFTING_MATCH_SCORE_H_
#define VELD_DRAFTING_MATCH_SCORE_H_

#include <vector>

#include "model/records.h"

namespace veld {

// The intersection over union from which a drafted region counts as a
// region of the ground truth.
inline constexpr double kMatchIoU = 0.5;

// The keystroke-level times (seconds) the correction estimate adds up.
struct CorrectionTimes {
  double key = 0.28;       // one keystroke
  double point = 1.1;      // pointing at a place on the page
  double decide = 1.35;    // a decision
  // A side within this share of the page's size needs no drag (snapping
  // takes it).
  double snap = 0.004;
};

struct PageMatch {
  int truth = 0;    // regions of the ground truth, separators aside
  int drafted = 0;  // regions of the draft, separators aside
  int matched = 0;  // pairs at kMatchIoU or more, each region in one pair
  int sidesOff = 0;    // sides of matched regions off by more than the snap
  int wrongTypes = 0;  // matched regions of another type
  // The time to correct the draft into the ground truth: a look and the key
  // to the next page, a drag for each side off (pointing at it and at where
  // it goes), a key for each wrong type, a full mark (decide, two corners
  // pointed and clicked, a letter, Enter) for each region missing, pointing
  // and a key for each one extra.
  double seconds = 0.0;

  double Precision() const { return drafted == 0 ? (truth == 0 ? 1.0 : 0.0) : 1.0 * matched / drafted; }
  double Recall() const { return truth == 0 ? (drafted == 0 ? 1.0 : 0.0) : 1.0 * matched / truth; }
  // 1 when both are empty.
  double F1() const { return truth + drafted == 0 ? 1.0 : 2.0 * matched / (truth + drafted); }
};

// Matches `drafted` against `truth`, regions of one page of `width` x
// `height` pixels (their points in its pixels; a region's box is that of its
// points), the pairs of the highest overlap first.
PageMatch MatchRegions(const std::vector<Region>& truth, const std::vector<Region>& drafted,
                       int width, int height, const CorrectionTimes& times = {});

}  // namespace veld

#endif  // VELD_DRAFTING_MATCH_SCORE_H_
