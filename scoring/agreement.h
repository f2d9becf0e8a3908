// How far two annotations of the same pages agree: regions matched one to
// one by their boxes (MatchBoxes), counted at the IoU thresholds 0.50, 0.55,
// ..., 0.95, the F1 figures of those counts, and the disagreements a reviewer
// looks at. Pure computation on boxes already read; no files.
#ifndef VELD_SCORING_AGREEMENT_H_
#define VELD_SCORING_AGREEMENT_H_

#include <array>
#include <map>
#include <string>
#include <vector>

#include "model/box_iou.h"

namespace veld {

// The thresholds at which the counts are kept: kThresholdCount of them,
// IoUThreshold(0) == 0.50 up to IoUThreshold(9) == 0.95, each the nearest
// double of its decimal (n / 20.0).
inline constexpr int kThresholdCount = 10;
inline double IoUThreshold(int k) { return (10 + k) / 20.0; }

// True positives (matched pairs), false positives (the other's regions left
// unmatched) and false negatives (the reference's left unmatched), at each
// threshold. Counts add up over pages and types.
struct MatchCounts {
  std::array<long long, kThresholdCount> tp{}, fp{}, fn{};

  void Add(const MatchCounts& more);
};

// 2 tp / (2 tp + fp + fn); 1 when all three are zero (nothing on either side
// agrees perfectly).
double F1(long long tp, long long fp, long long fn);

// The figures of a count: tp, fp, fn and F1 at IoU 0.5, and the mean of the
// ten F1s at 0.50 ... 0.95, each F1 from the summed counts.
struct Figures {
  long long tp50 = 0, fp50 = 0, fn50 = 0;
  double f1_50 = 1, f1_50_95 = 1;
};
Figures FiguresOf(const MatchCounts& counts);

// A region of one side of a page, ready to compare: its type name, its box
// in image pixels, and its position in the list of the file it came from.
struct ScoredRegion {
  std::string type;
  Box box;
  int position = 0;
};

// The two sides of one page, by its image name. A side without a file for
// the page has no regions.
struct ComparedPage {
  std::string name;
  std::vector<ScoredRegion> reference, other;
};

struct ScoreOptions {
  // The IoU (0 < iou <= 1) at which a pair is a match for the
  // disagreements; the counts are kept at their own thresholds whatever it is.
  double iou = 0.5;
  // Match regardless of type: a pair of two types is then a match, counted
  // for the reference's type, and a retype besides.
  bool ignoreType = false;
};

// A place where the sides disagree at ScoreOptions::iou: a region of the
// reference that nothing matches (missed), one of the other that matches
// nothing (extra), or a pair of two types that matches only across types
// (retyped; without ignoreType it is also counted missed and extra in the
// counts). `reference` and `other` are indexes into the page's lists; -1 for
// the side that has none.
struct Disagreement {
  enum class Kind { kMissed, kExtra, kRetyped };
  Kind kind = Kind::kMissed;
  int reference = -1;
  int other = -1;
};

// The name used for a kind in reports: "missed", "extra", "retyped".
const char* DisagreementKindName(Disagreement::Kind kind);

struct PageScore {
  MatchCounts counts;
  std::map<std::string, MatchCounts> perType;  // by type name, both sides' types
  // The reference's misses and retypes by its order, then the other's extras
  // by its order.
  std::vector<Disagreement> disagreements;
};

// Matches one page's sides within each type (across types with ignoreType),
// counts it and lists its disagreements.
PageScore ScorePage(const ComparedPage& page, const ScoreOptions& options);

// The pages' counts summed, overall and by type, and each page's score in the
// order of `pages`.
struct Agreement {
  MatchCounts overall;
  std::map<std::string, MatchCounts> perType;
  std::vector<PageScore> pages;
};
Agreement ScorePages(const std::vector<ComparedPage>& pages, const ScoreOptions& options);

}  // namespace veld

#endif  // VELD_SCORING_AGREEMENT_H_
