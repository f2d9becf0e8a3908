#include "scoring/agreement.h"

#include <algorithm>

#include "scoring/box_matching.h"

namespace veld {

namespace {

// The type names of a page as small numbers, for the matcher: a page holds a
// few types, so a list looked through beats a map.
class PageTypes {
 public:
  int Number(const std::string& name) {
    const auto found = std::find(names_.begin(), names_.end(), name);
    if (found != names_.end()) return static_cast<int>(found - names_.begin());
    names_.push_back(name);
    return static_cast<int>(names_.size()) - 1;
  }

 private:
  std::vector<std::string> names_;
};

std::vector<MatchBox> MatchBoxesOf(const std::vector<ScoredRegion>& regions, PageTypes& types) {
  std::vector<MatchBox> boxes;
  boxes.reserve(regions.size());
  for (const ScoredRegion& region : regions) boxes.push_back({types.Number(region.type), region.box});
  return boxes;
}

// The IoU each region was matched at, and with which region of the other
// side; -1 for none.
struct Matched {
  std::vector<double> iou;
  std::vector<int> with;
  explicit Matched(std::size_t count) : iou(count, -1.0), with(count, -1) {}
};

}  // namespace

void MatchCounts::Add(const MatchCounts& more) {
  for (int k = 0; k < kThresholdCount; ++k) {
    tp[k] += more.tp[k];
    fp[k] += more.fp[k];
    fn[k] += more.fn[k];
  }
}

double F1(long long tp, long long fp, long long fn) {
  const long long all = 2 * tp + fp + fn;
  return all == 0 ? 1.0 : 2.0 * double(tp) / double(all);
}

Figures FiguresOf(const MatchCounts& counts) {
  Figures figures;
  figures.tp50 = counts.tp[0];
  figures.fp50 = counts.fp[0];
  figures.fn50 = counts.fn[0];
  figures.f1_50 = F1(counts.tp[0], counts.fp[0], counts.fn[0]);
  // Summed wider than the figures, so that ten equal F1s have that F1 as
  // their mean, not one a rounding away.
  long double sum = 0;
  for (int k = 0; k < kThresholdCount; ++k) sum += F1(counts.tp[k], counts.fp[k], counts.fn[k]);
  figures.f1_50_95 = static_cast<double>(sum / kThresholdCount);
  return figures;
}

const char* DisagreementKindName(Disagreement::Kind kind) {
  switch (kind) {
    case Disagreement::Kind::kMissed: return "missed";
    case Disagreement::Kind::kExtra: return "extra";
    case Disagreement::Kind::kRetyped: return "retyped";
  }
  return "";
}

PageScore ScorePage(const ComparedPage& page, const ScoreOptions& options) {
  PageTypes types;
  const std::vector<MatchBox> reference = MatchBoxesOf(page.reference, types);
  const std::vector<MatchBox> other = MatchBoxesOf(page.other, types);
  // One matching down to the lowest threshold asked for serves them all.
  const double lowest = std::min(options.iou, IoUThreshold(0));
  Matched ofReference(reference.size()), ofOther(other.size());
  for (const BoxPair& pair : MatchBoxes(reference, other, lowest, options.ignoreType)) {
    ofReference.iou[pair.reference] = ofOther.iou[pair.other] = pair.iou;
    ofReference.with[pair.reference] = pair.other;
    ofOther.with[pair.other] = pair.reference;
  }

  PageScore score;
  for (std::size_t r = 0; r < reference.size(); ++r) {
    MatchCounts& type = score.perType[page.reference[r].type];
    for (int k = 0; k < kThresholdCount; ++k) {
      const bool match = ofReference.iou[r] >= IoUThreshold(k);
      ++(match ? type.tp[k] : type.fn[k]);
    }
  }
  for (std::size_t o = 0; o < other.size(); ++o) {
    // Only a count makes an entry: across types, a region matched as
    // another type's counts for the reference's.
    if (ofOther.iou[o] >= IoUThreshold(kThresholdCount - 1)) continue;
    MatchCounts& type = score.perType[page.other[o].type];
    for (int k = 0; k < kThresholdCount; ++k) {
      if (ofOther.iou[o] < IoUThreshold(k)) ++type.fp[k];
    }
  }
  for (const auto& [name, counts] : score.perType) score.counts.Add(counts);

  // The disagreements at the threshold asked for.
  std::vector<int> retypedWith(reference.size(), -1);
  std::vector<bool> otherRetyped(other.size(), false);
  if (options.ignoreType) {
    for (std::size_t r = 0; r < reference.size(); ++r) {
      const int o = ofReference.with[r];
      if (o >= 0 && ofReference.iou[r] >= options.iou && reference[r].type != other[o].type) {
        retypedWith[r] = o;
        otherRetyped[o] = true;
      }
    }
  } else {
    // What is left unmatched on both sides, matched across types: a pair
    // found so differs in its type alone.
    std::vector<int> leftReference, leftOther;
    std::vector<MatchBox> leftReferenceBoxes, leftOtherBoxes;
    for (std::size_t r = 0; r < reference.size(); ++r) {
      if (ofReference.iou[r] >= options.iou) continue;
      leftReference.push_back(static_cast<int>(r));
      leftReferenceBoxes.push_back(reference[r]);
    }
    for (std::size_t o = 0; o < other.size(); ++o) {
      if (ofOther.iou[o] >= options.iou) continue;
      leftOther.push_back(static_cast<int>(o));
      leftOtherBoxes.push_back(other[o]);
    }
    if (!leftReference.empty() && !leftOther.empty()) {
      for (const BoxPair& pair :
           MatchBoxes(leftReferenceBoxes, leftOtherBoxes, options.iou, true)) {
        retypedWith[leftReference[pair.reference]] = leftOther[pair.other];
        otherRetyped[leftOther[pair.other]] = true;
      }
    }
  }
  for (std::size_t r = 0; r < reference.size(); ++r) {
    const int index = static_cast<int>(r);
    if (retypedWith[r] >= 0) {
      score.disagreements.push_back({Disagreement::Kind::kRetyped, index, retypedWith[r]});
    } else if (ofReference.iou[r] < options.iou) {
      score.disagreements.push_back({Disagreement::Kind::kMissed, index, -1});
    }
  }
  for (std::size_t o = 0; o < other.size(); ++o) {
    if (!otherRetyped[o] && ofOther.iou[o] < options.iou) {
      score.disagreements.push_back({Disagreement::Kind::kExtra, -1, static_cast<int>(o)});
    }
  }
  return score;
}

Agreement ScorePages(const std::vector<ComparedPage>& pages, const ScoreOptions& options) {
  Agreement agreement;
  agreement.pages.reserve(pages.size());
  for (const ComparedPage& page : pages) {
    agreement.pages.push_back(ScorePage(page, options));
    const PageScore& score = agreement.pages.back();
    agreement.overall.Add(score.counts);
    for (const auto& [name, counts] : score.perType) agreement.perType[name].Add(counts);
  }
  return agreement;
}

}  // namespace veld
