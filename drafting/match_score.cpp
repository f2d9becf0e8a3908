/*
 * Scores a drafted page against its ground truth. Both region lists become bounding boxes with a
 * parallel list of types, boxes that overlap enough are paired greedily, and the differences left
 * over are priced as seconds of correction work.
 */
#include "drafting/match_score.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

#include "model/box_iou.h"

namespace veld {

namespace {

// Appends to `types` once for each box returned, so one index serves both lists. A region without
// points is dropped and counts neither as missing nor as extra.
std::vector<cv::Rect> BoxesAsideSeparators(const std::vector<Region>& regions,
                                           std::vector<std::string>* types) {
  std::vector<cv::Rect> boxes;
  for (const Region& region : regions) {
    if (region.regionType == "separator" || region.regionPoints.empty()) continue;
    boxes.push_back(BoundingBoxOf(region.regionPoints));
    types->push_back(region.regionType);
  }
  return boxes;
}

}  // namespace

PageMatch MatchRegions(const std::vector<Region>& truth, const std::vector<Region>& drafted,
                       int width, int height, const CorrectionTimes& times) {
  std::vector<std::string> truthTypes, draftTypes;
  const std::vector<cv::Rect> t = BoxesAsideSeparators(truth, &truthTypes);
  const std::vector<cv::Rect> d = BoxesAsideSeparators(drafted, &draftTypes);
  PageMatch match;
  match.truth = static_cast<int>(t.size());
  match.drafted = static_cast<int>(d.size());
  std::vector<std::tuple<double, std::size_t, std::size_t>> pairs;
  for (std::size_t i = 0; i < t.size(); ++i) {
    for (std::size_t j = 0; j < d.size(); ++j) {
      const double iou = BoxIoU(t[i], d[j]);
      if (iou >= kMatchIoU) pairs.emplace_back(iou, i, j);
    }
  }
  // The loop below takes pairs in this order: with overlaps 0.9 for (0, 0) and 0.6 for (0, 1), the
  // first wins and draft 1 stays free.
  std::sort(pairs.begin(), pairs.end(),
            [](const auto& a, const auto& b) { return std::get<0>(a) > std::get<0>(b); });
  std::vector<bool> truthUsed(t.size()), draftUsed(d.size());
  const double slackX = width * times.snap, slackY = height * times.snap;
  for (const auto& [iou, i, j] : pairs) {
    if (truthUsed[i] || draftUsed[j]) continue;
    truthUsed[i] = draftUsed[j] = true;
    ++match.matched;
    const cv::Rect& a = t[i];
    const cv::Rect& b = d[j];
    // By the default snap, a page 1000 pixels wide allows 4: a side 3 off is free, one 5 off
    // counts.
    match.sidesOff += (std::abs(a.x - b.x) > slackX) + (std::abs(a.br().x - b.br().x) > slackX) +
                      (std::abs(a.y - b.y) > slackY) + (std::abs(a.br().y - b.br().y) > slackY);
    if (truthTypes[i] != draftTypes[j]) ++match.wrongTypes;
  }
  const int missing = match.truth - match.matched;
  const int extra = match.drafted - match.matched;
  // By the default times a perfect draft still costs 1.63; one side off adds 2.2, one missing
  // region 4.67.
  match.seconds = times.decide + times.key                       // a look, PageDown
                  + match.sidesOff * 2 * times.point             // a drag each
                  + match.wrongTypes * times.key                 // a letter each
                  + missing * (times.decide + 2 * (times.point + times.key) + 2 * times.key)
                  + extra * (times.point + times.key);
  return match;
}

}  // namespace veld
