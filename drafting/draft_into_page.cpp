/*
 * Compares a draft with the regions a page already holds, and picks the other pages worth learning
 * from, without changing the document.
 */
#include "drafting/draft_into_page.h"

#include <algorithm>
#include <cstdlib>

#include "drafting/match_score.h"
#include "model/box_iou.h"

namespace veld {

std::vector<Region> RegionsOverlappingNone(const std::vector<Region>& drafted,
                                           const std::vector<Region>& existing, int* skipped) {
  std::vector<cv::Rect> taken;
  for (const Region& region : existing) taken.push_back(BoundingBoxOf(region.regionPoints));
  std::vector<Region> kept;
  *skipped = 0;
  for (const Region& region : drafted) {
    const cv::Rect box = BoundingBoxOf(region.regionPoints);
    // Drafted regions are tested against the existing ones alone, so two that overlap each other
    // are both kept.
    const bool covered = std::any_of(taken.begin(), taken.end(), [&](const cv::Rect& other) {
      return BoxIoU(box, other) >= kMatchIoU;
    });
    if (covered) {
      ++*skipped;
    } else {
      kept.push_back(region);
    }
  }
  return kept;
}

std::vector<int> ExamplePages(const Document& document, int page) {
  std::vector<int> pages;
  for (int i = 0; i < document.pageCount(); ++i) {
    if (i != page && !document.page(i).regions.empty() && !document.changed(i)) pages.push_back(i);
  }
  // Pages are gathered in ascending order and the sort is stable, so of two equally near the lower
  // comes first: for page 5, page 3 goes before page 7.
  std::stable_sort(pages.begin(), pages.end(),
                   [&](int a, int b) { return std::abs(a - page) < std::abs(b - page); });
  if (pages.size() > static_cast<std::size_t>(kMaxExamplePages)) pages.resize(kMaxExamplePages);
  return pages;
}

}  // namespace veld
