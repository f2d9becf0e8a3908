/*
 * Lists the regions in the order Tab walks them and steps through such a list, starting from an
 * end when the current region is not in it.
 */
#include "marking/region_order.h"

#include <algorithm>

#include "model/reading_order.h"

namespace veld {

std::vector<RegionRef> RegionOrder(const Document& document, int page) {
  std::vector<RegionRef> order;
  if (page < -1 || page >= document.pageCount()) return order;
  const int first = page < 0 ? 0 : page;
  const int last = page < 0 ? document.pageCount() - 1 : page;
  for (int p = first; p <= last; ++p) {
    const Page& onPage = document.page(p);
    for (int i : AllInReadingOrder(onPage.order, onPage.regions.size())) {
      order.push_back(RegionRef{p, i});
    }
  }
  return order;
}

RegionRef StepInOrder(const std::vector<RegionRef>& order, RegionRef current, int by) {
  if (order.empty()) return RegionRef();
  const int n = static_cast<int>(order.size());
  const auto found = std::find(order.begin(), order.end(), current);
  if (found == order.end()) return by > 0 ? order.front() : order.back();
  const int at = static_cast<int>(found - order.begin());
  // The second remainder handles steps below zero: with n = 5, at = 0 and by = -1, -1 % 5 is -1,
  // and adding 5 gives 4, the last.
  return order[((at + by) % n + n) % n];
}

}  // namespace veld
