// The order in which Tab walks the regions: each page's reading order (a
// page-content file's own, else the order its regions are held in), the
// regions the order does not name after it, page by page.
#ifndef VELD_MARKING_REGION_ORDER_H_
#define VELD_MARKING_REGION_ORDER_H_

#include <vector>

#include "model/document.h"
#include "views/canvas_view.h"

namespace veld {

// The regions of page `page` of `document`, or of every page in page order
// when `page` is -1, in the order Tab selects them. Empty for a page that
// is none of the document's.
std::vector<RegionRef> RegionOrder(const Document& document, int page);

// The region `by` steps (+1 the next, -1 the one before) from `current` in
// `order`, wrapping round at either end; from a region not in the order,
// the first (by > 0) or the last. An invalid ref for an empty order.
RegionRef StepInOrder(const std::vector<RegionRef>& order, RegionRef current, int by);

}  // namespace veld

#endif  // VELD_MARKING_REGION_ORDER_H_
