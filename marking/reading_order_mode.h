// The reading order as the page view shows and edits it: shown (each
// region's place as a number at its top-left, a thin line from each region
// to the next) until shown no more; edited by clicks (the regions clicked
// one after another take the places after the first one clicked), by
// putting a region first or last, and by ordering the page by its columns.
// Every edit is one step of the document, which undo takes back.
#ifndef VELD_MARKING_READING_ORDER_MODE_H_
#define VELD_MARKING_READING_ORDER_MODE_H_

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "model/document.h"
#include "views/page_view.h"

namespace veld {

class ReadingOrderMode {
 public:
  bool shown() const { return shown_; }
  // Shows the order, or stops showing it; a chain of clicks ends.
  void Toggle() {
    shown_ = !shown_;
    chain_.clear();
  }

  // A click on the region at `position` of `page`: the first of a chain
  // keeps its place; each one after it takes the place after the one
  // before, as one step. A chain ends when anything else changed the
  // document since its last click, or on another page. A region the order
  // does not name takes no place. Whether the order changed.
  bool Click(Document& document, int page, int position);
  // Ends a chain of clicks (a click on no region).
  void EndChain() { chain_.clear(); }

  // Puts the region at `position` of `page` first or last in the page's
  // order, as one step; false when it is there already or not in it.
  static bool MoveToEnd(Document& document, int page, int position, bool first);
  // Orders the page's regions by columns, then top to bottom
  // (AutomaticOrder), as one step; false when that is their order already.
  static bool OrderByColumns(Document& document, int page);

 private:
  bool shown_ = false;
  int page_ = -1;
  std::vector<int> chain_;  // the regions clicked, in order
  std::vector<int> base_;   // the order when the chain began
  std::uint64_t revision_ = 0;  // the document's after the chain's last click
};

// Draws the reading order `sequence` of `regions` (image pixels of the page
// `view` shows) onto `picture`, the view: each region's place from 1 at its
// box's top-left, and a thin line from the centre of each to the next.
void DrawReadingOrder(cv::Mat& picture, const PageView& view, const std::vector<Region>& regions,
                      const std::vector<int>& sequence);

}  // namespace veld

#endif  // VELD_MARKING_READING_ORDER_MODE_H_
