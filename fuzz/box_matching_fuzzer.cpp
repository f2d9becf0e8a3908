// The matcher and the counts of an agreement against an oracle of their own.
// The input is a page: a first byte of options (whether across types, and
// the threshold n / 20), then six bytes a region (its side and type, its
// corner and size, small, so that boxes overlap and IoUs tie often).
//
// The oracle takes, again and again, the best pair of all those whose
// regions are both free, comparing IoUs as exact fractions of whole areas:
// MatchBoxes must give the same pairs in the same order. The counts must add
// up (tp + fn the reference's regions, tp + fp the other's), fall with the
// threshold, equal the pairs at each threshold, and the disagreements must
// be exactly the regions left at the threshold, each once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "scoring/agreement.h"
#include "scoring/box_matching.h"

namespace {

using veld::Box;

struct Exact {
  long long shared = 0, covered = 0;  // IoU = shared / covered; 0 / 0 is 0
};

Exact ExactIoU(const Box& a, const Box& b) {
  const long long w = static_cast<long long>(std::min(a.x1, b.x1) - std::max(a.x0, b.x0));
  const long long h = static_cast<long long>(std::min(a.y1, b.y1) - std::max(a.y0, b.y0));
  const long long shared = w > 0 && h > 0 ? w * h : 0;
  const long long area = static_cast<long long>(a.area() + b.area());
  return {shared, area - shared};
}
bool Above(const Exact& iou, long long num, long long den) {  // iou >= num / den
  return iou.covered > 0 && iou.shared * den >= num * iou.covered;
}
bool Better(const Exact& a, const Exact& b) {  // a > b
  return a.shared * b.covered > b.shared * a.covered;
}
bool Same(const Exact& a, const Exact& b) { return a.shared * b.covered == b.shared * a.covered; }

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool across = (data[0] & 0x80) != 0;
  const long long thresholdNum = 1 + (data[0] & 0x7F) % 20;  // 1/20 ... 20/20
  veld::ComparedPage page;
  page.name = "p";
  for (std::size_t at = 1; at + 6 <= size && at < 1 + 6 * 48; at += 6) {
    const std::uint8_t* r = data + at;
    const double x0 = r[1] % 64, y0 = r[2] % 64;
    const Box box{x0, y0, x0 + r[3] % 32, y0 + r[4] % 32};
    if (box.area() == 0 && r[5] % 2 == 0) continue;  // a line only now and then
    std::vector<veld::ScoredRegion>& side = (r[0] & 1) ? page.other : page.reference;
    const std::string type(1, static_cast<char>('a' + (r[0] >> 1) % 3));
    side.push_back({type, box, static_cast<int>(side.size())});
  }
  const std::size_t nr = page.reference.size(), no = page.other.size();

  // The matcher against the oracle, at the threshold.
  std::vector<veld::MatchBox> reference, other;
  for (const auto& r : page.reference) reference.push_back({r.type[0], r.box});
  for (const auto& o : page.other) other.push_back({o.type[0], o.box});
  const double threshold = thresholdNum / 20.0;
  const std::vector<veld::BoxPair> pairs = veld::MatchBoxes(reference, other, threshold, across);
  std::vector<bool> takenR(nr), takenO(no);
  for (const veld::BoxPair& pair : pairs) {
    int bestR = -1, bestO = -1;
    Exact best;
    for (std::size_t i = 0; i < nr; ++i) {
      for (std::size_t j = 0; j < no; ++j) {
        if (takenR[i] || takenO[j] || (!across && reference[i].type != other[j].type)) continue;
        const Exact iou = ExactIoU(reference[i].box, other[j].box);
        if (iou.shared == 0 || !Above(iou, thresholdNum, 20)) continue;
        if (bestR < 0 || Better(iou, best)) {  // ties keep the first: lower i, then j
          bestR = static_cast<int>(i);
          bestO = static_cast<int>(j);
          best = iou;
        }
      }
    }
    Check(pair.reference == bestR && pair.other == bestO);
    Check(Same(ExactIoU(reference[bestR].box, other[bestO].box), best));
    takenR[bestR] = takenO[bestO] = true;
  }
  for (std::size_t i = 0; i < nr; ++i) {  // nothing left that the oracle would take
    for (std::size_t j = 0; j < no; ++j) {
      if (takenR[i] || takenO[j] || (!across && reference[i].type != other[j].type)) continue;
      const Exact iou = ExactIoU(reference[i].box, other[j].box);
      Check(iou.shared == 0 || !Above(iou, thresholdNum, 20));
    }
  }

  // The counts and the disagreements.
  veld::ScoreOptions options;
  options.iou = threshold;
  options.ignoreType = across;
  const veld::PageScore score = veld::ScorePage(page, options);
  const std::vector<veld::BoxPair> all =
      veld::MatchBoxes(reference, other, std::min(threshold, 0.5), across);
  for (int k = 0; k < veld::kThresholdCount; ++k) {
    const veld::MatchCounts& c = score.counts;
    Check(c.tp[k] + c.fn[k] == static_cast<long long>(nr));
    Check(c.tp[k] + c.fp[k] == static_cast<long long>(no));
    if (k > 0) Check(c.tp[k] <= c.tp[k - 1]);
    long long at = 0;
    for (const veld::BoxPair& pair : all) {
      if (Above(ExactIoU(reference[pair.reference].box, other[pair.other].box), 10 + k, 20)) ++at;
    }
    Check(c.tp[k] == at);
  }
  std::vector<int> matchedR(nr, 0), matchedO(no, 0), listedR(nr, 0), listedO(no, 0);
  for (const veld::BoxPair& pair : pairs) {
    if (!across || reference[pair.reference].type == other[pair.other].type) {
      matchedR[pair.reference] = matchedO[pair.other] = 1;
    }
  }
  for (const veld::Disagreement& d : score.disagreements) {
    if (d.reference >= 0) ++listedR[d.reference];
    if (d.other >= 0) ++listedO[d.other];
    if (d.kind == veld::Disagreement::Kind::kRetyped) {
      Check(d.reference >= 0 && d.other >= 0);
      Check(reference[d.reference].type != other[d.other].type);
      Check(Above(ExactIoU(reference[d.reference].box, other[d.other].box), thresholdNum, 20));
    }
  }
  for (std::size_t i = 0; i < nr; ++i) Check(listedR[i] == 1 - matchedR[i]);
  for (std::size_t j = 0; j < no; ++j) Check(listedO[j] == 1 - matchedO[j]);
  return 0;
}
