// The reading order of a page: the order in which its regions are read, as
// page-content files give it (ordered and unordered groups, nested), or,
// while a page has none of its own, the order of its regions. Regions are
// named by their position in the page's list. Every operation here is
// linear in the size of the order and the number of regions, and walks the
// groups without recursion, however deep they nest.
#ifndef VELD_MODEL_READING_ORDER_H_
#define VELD_MODEL_READING_ORDER_H_

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace veld {

struct ReadingOrderMember {
  bool group = false;  // a group (groups[index]) or a region (its position)
  int index = 0;
  bool operator==(const ReadingOrderMember& o) const {
    return group == o.group && index == o.index;
  }
};

struct ReadingOrderGroup {
  bool ordered = true;  // an ordered group, or an unordered one
  std::string id;       // as its file names it; "" for one the tool made
  std::string caption;  // as its file gives it; "" for none
  std::vector<ReadingOrderMember> members;
  bool operator==(const ReadingOrderGroup& o) const {
    return ordered == o.ordered && id == o.id && caption == o.caption && members == o.members;
  }
};

// Empty: the regions in their list's order. Otherwise groups[0] is the top
// level and every other group is a member of exactly one group before it.
struct ReadingOrder {
  std::vector<ReadingOrderGroup> groups;
  bool empty() const { return groups.empty(); }
  bool operator==(const ReadingOrder& o) const { return groups == o.groups; }
  bool operator!=(const ReadingOrder& o) const { return !(*this == o); }
};

// The positions of the regions in reading order: depth first through the
// groups, each region once (where it first stands), positions below
// `regionCount` only; for an empty order 0 .. regionCount - 1. Regions the
// order does not name are not in it.
std::vector<int> RegionsInReadingOrder(const ReadingOrder& order, std::size_t regionCount);

// The order after the region at `position` is removed from the page: its
// references go, those of the regions behind it move up, and groups left
// empty go (nested ones with them; the top level stays).
void RemoveFromReadingOrder(ReadingOrder* order, int position);

// Every position 0 .. regionCount - 1 once: those of the order in reading
// order, then those it does not name in their list's order.
std::vector<int> AllInReadingOrder(const ReadingOrder& order, std::size_t regionCount);

// The order without the regions for which `gone` holds (positions
// unchanged), and without the groups that leaves empty.
void DropFromReadingOrder(ReadingOrder* order, const std::function<bool(int)>& gone);

// A new region at `position` (the end of the list) goes at the end of the
// top level of an order of the page's own; an empty order has it already.
void AppendToReadingOrder(ReadingOrder* order, int position);

// `order` with its regions, in reading order, replaced by `sequence` (a
// permutation of RegionsInReadingOrder): each place in the groups keeps its
// group, and takes the next region of the sequence. An empty order becomes
// one ordered group of the sequence.
ReadingOrder WithSequence(const ReadingOrder& order, const std::vector<int>& sequence);

// `sequence` with `clicked` (regions of it, in the order they were clicked)
// given the places after the first clicked, which keeps its own: the second
// clicked right after it, then the third, ... Regions clicked twice count
// where they were clicked first.
std::vector<int> RenumberedFrom(const std::vector<int>& sequence, const std::vector<int>& clicked);

// `sequence` with `region` moved to its start (first) or its end.
std::vector<int> MovedToEnd(const std::vector<int>& sequence, int region, bool first);

// The regions of `boxes` (by position) in reading order as a page of
// columns is read: columns left to right (regions whose spans across the
// page overlap are of one column), each top to bottom.
std::vector<int> AutomaticOrder(const std::vector<cv::Rect>& boxes);

// `order` of a page whose regions came after `offset` others: each region's
// position plus `offset`.
ReadingOrder OffsetReadingOrder(ReadingOrder order, int offset);

// The order of a page of `before` regions onto which regions with `added`
// as their order are loaded, after them.
ReadingOrder MergedReadingOrder(const ReadingOrder& page, int before, const ReadingOrder& added,
                                int addedCount);

}  // namespace veld

#endif  // VELD_MODEL_READING_ORDER_H_
