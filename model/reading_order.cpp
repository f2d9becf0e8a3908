/*
 * Turns a page's reading order, a tree of groups kept in one flat list with group 0 as its top
 * level, into plain sequences of regions and back. Walk flattens the tree, other functions
 * rearrange such a sequence, and WithSequence writes it back into the places that Walk met, so the
 * grouping survives. An empty order means that regions are read by index; removing, dropping and
 * appending leave it empty. Members name regions and groups by index, so each edit that moves
 * either has to renumber the members that point to them.
 */
#include "model/reading_order.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace veld {

namespace {

// Calls `visit` for each member of the order, depth first, with the group
// it stands in; each group entered once.
template <typename Visit>
void Walk(const ReadingOrder& order, Visit visit) {
  if (order.empty()) return;
  // Marking groups as entered makes the walk end even when groups refer to each other in a circle.
  std::vector<bool> entered(order.groups.size(), false);
  // (group, next member) pairs: the walk's own stack.
  std::vector<std::pair<int, std::size_t>> stack = {{0, 0}};
  entered[0] = true;
  while (!stack.empty()) {
    auto& [group, next] = stack.back();
    const std::vector<ReadingOrderMember>& members = order.groups[group].members;
    if (next >= members.size()) {
      stack.pop_back();
      continue;
    }
    // The count advances inside the stack entry, so the parent resumes behind this member once a
    // group pushed below is finished. The member is copied out because push_back can invalidate
    // references into the stack.
    const ReadingOrderMember member = members[next++];
    const int in = group;
    visit(in, member);
    // A member that names group 0, a group out of range or one already entered is still visited,
    // but not descended into.
    if (member.group && member.index > 0 &&
        member.index < static_cast<int>(order.groups.size()) && !entered[member.index]) {
      entered[member.index] = true;
      stack.push_back({member.index, 0});
    }
  }
}

}  // namespace

std::vector<int> RegionsInReadingOrder(const ReadingOrder& order, std::size_t regionCount) {
  std::vector<int> sequence;
  if (order.empty()) {
    sequence.resize(regionCount);
    std::iota(sequence.begin(), sequence.end(), 0);
    return sequence;
  }
  // A region named twice keeps its first place; indexes outside the page are skipped.
  std::vector<bool> seen(regionCount, false);
  Walk(order, [&](int, const ReadingOrderMember& member) {
    if (member.group || member.index < 0 || static_cast<std::size_t>(member.index) >= regionCount ||
        seen[member.index]) {
      return;
    }
    seen[member.index] = true;
    sequence.push_back(member.index);
  });
  return sequence;
}

std::vector<int> AllInReadingOrder(const ReadingOrder& order, std::size_t regionCount) {
  std::vector<int> all = RegionsInReadingOrder(order, regionCount);
  // The sequence holds no duplicates, so an equal length means that no region is missing.
  // Otherwise the unnamed ones follow by index: 2, 0 on a page of four regions becomes 2, 0, 1, 3.
  if (all.size() == regionCount) return all;
  std::vector<bool> named(regionCount, false);
  for (const int region : all) named[region] = true;
  for (std::size_t i = 0; i < regionCount; ++i) {
    if (!named[i]) all.push_back(static_cast<int>(i));
  }
  return all;
}

void RemoveFromReadingOrder(ReadingOrder* order, int position) {
  if (order->empty()) return;
  // Has to come before the renumbering: afterwards the region that was at position + 1 would carry
  // the removed number and be dropped in its place. Removing 1 from 2, 1, 0 gives 1, 0.
  DropFromReadingOrder(order, [position](int region) { return region == position; });
  // Those behind it move up.
  for (ReadingOrderGroup& group : order->groups) {
    for (ReadingOrderMember& member : group.members) {
      if (!member.group && member.index > position) --member.index;
    }
  }
}

// Removes the regions that `gone` names, then the groups left with nothing to read, and closes the
// gaps in the group numbers. Region indexes stay as they are; RemoveFromReadingOrder shifts them
// itself.
void DropFromReadingOrder(ReadingOrder* order, const std::function<bool(int)>& gone) {
  if (order->empty()) return;
  std::vector<ReadingOrderGroup>& groups = order->groups;
  for (ReadingOrderGroup& group : groups) {
    auto& members = group.members;
    members.erase(std::remove_if(members.begin(), members.end(),
                                 [&gone](const ReadingOrderMember& m) {
                                   return !m.group && gone(m.index);
                                 }),
                  members.end());
  }
  // A group is live when it holds a region or a live group. Members come
  // after the groups that hold them, so one pass from the last decides.
  const int count = static_cast<int>(groups.size());
  std::vector<bool> live(count, false);
  for (int i = count - 1; i >= 0; --i) {
    for (const ReadingOrderMember& member : groups[i].members) {
      // Only a later group can count here, since its entry in `live` is already decided when the
      // pass reaches i.
      const bool liveMember =
          !member.group || (member.index > i && member.index < count && live[member.index]);
      if (liveMember) {
        live[i] = true;
        break;
      }
    }
  }
  // The top level stays even without members, so group 0 remains the group where Walk starts.
  live[0] = true;
  // With groups 0 and 2 live out of three, this becomes 0, -1, 1.
  std::vector<int> renumbered(count, -1);
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    if (live[i]) renumbered[i] = kept++;
  }
  std::vector<ReadingOrderGroup> compact;
  compact.reserve(kept);
  for (int i = 0; i < count; ++i) {
    if (!live[i]) continue;
    ReadingOrderGroup group = std::move(groups[i]);
    auto& members = group.members;
    // References to dropped groups go before the renumbering, so the -1 of a dead group never ends
    // up in a member.
    members.erase(std::remove_if(members.begin(), members.end(),
                                 [&](const ReadingOrderMember& m) {
                                   return m.group && (m.index <= 0 || m.index >= count ||
                                                      !live[m.index]);
                                 }),
                  members.end());
    for (ReadingOrderMember& member : members) {
      if (member.group) member.index = renumbered[member.index];
    }
    compact.push_back(std::move(group));
  }
  groups = std::move(compact);
}

void AppendToReadingOrder(ReadingOrder* order, int position) {
  // An empty order already covers the new region by its index; adding a member would turn it into
  // an order that names that region alone.
  if (order->empty()) return;
  order->groups[0].members.push_back({false, position});
}

// Puts `sequence` into the order's region places one after another and leaves the group members
// where they are. If the top level is 0, group 1, 3 and group 1 holds 1, 2, the sequence 3, 2, 1,
// 0 gives 3, group 1, 0 with 2, 1 inside the group.
ReadingOrder WithSequence(const ReadingOrder& order, const std::vector<int>& sequence) {
  if (order.empty()) {
    ReadingOrder made;
    made.groups.emplace_back();
    for (const int region : sequence) made.groups[0].members.push_back({false, region});
    return made;
  }
  ReadingOrder result = order;
  // The places of the regions in reading order: (group, member) pairs, as
  // the walk meets them, the first place of each region only.
  std::vector<std::pair<int, std::size_t>> places;
  // Walk does not report a member's position. It enters a group once and visits its members in
  // order, so counting the visits per group gives the position; the count must therefore advance
  // for skipped members too.
  std::vector<std::size_t> nextOf(order.groups.size(), 0);
  std::vector<bool> seen;
  Walk(order, [&](int group, const ReadingOrderMember& member) {
    const std::size_t at = nextOf[group]++;
    if (member.group || member.index < 0) return;
    if (static_cast<std::size_t>(member.index) >= seen.size()) seen.resize(member.index + 1, false);
    if (seen[member.index]) return;
    seen[member.index] = true;
    places.push_back({group, at});
  });
  // If the lengths differ, surplus regions of the sequence are ignored and surplus places keep the
  // region they had.
  for (std::size_t i = 0; i < places.size() && i < sequence.size(); ++i) {
    result.groups[places[i].first].members[places[i].second].index = sequence[i];
  }
  return result;
}

// Gathers the clicked regions, in click order, at the place of the first one clicked. Clicking 3,
// then 1 in 0, 1, 2, 3, 4 gives 0, 2, 3, 1, 4.
std::vector<int> RenumberedFrom(const std::vector<int>& sequence, const std::vector<int>& clicked) {
  if (clicked.empty()) return sequence;
  int largest = 0;
  for (const int region : sequence) largest = std::max(largest, region);
  std::vector<bool> isClicked(largest + 1, false);
  std::vector<int> chain;
  for (const int region : clicked) {
    // A second click on a region is ignored, so the chain inserts it only once.
    if (region < 0 || region > largest || isClicked[region]) continue;
    isClicked[region] = true;
    chain.push_back(region);
  }
  if (chain.empty()) return sequence;
  std::vector<int> result;
  result.reserve(sequence.size());
  for (const int region : sequence) {
    if (region == chain.front()) {
      result.insert(result.end(), chain.begin(), chain.end());
    } else if (!isClicked[region]) {
      result.push_back(region);
    }
  }
  return result;
}

// Moves `region` to the front when `first` is set, otherwise to the back; a region that is not in
// the sequence is not added.
std::vector<int> MovedToEnd(const std::vector<int>& sequence, int region, bool first) {
  std::vector<int> result;
  result.reserve(sequence.size());
  bool found = false;
  for (const int r : sequence) {
    if (r == region) {
      found = true;
    } else {
      result.push_back(r);
    }
  }
  if (!found) return sequence;
  result.insert(first ? result.begin() : result.end(), region);
  return result;
}

// Orders regions column by column from the left, and from top to bottom within a column.
std::vector<int> AutomaticOrder(const std::vector<cv::Rect>& boxes) {
  std::vector<int> byLeft(boxes.size());
  std::iota(byLeft.begin(), byLeft.end(), 0);
  std::stable_sort(byLeft.begin(), byLeft.end(),
                   [&](int a, int b) { return boxes[a].x < boxes[b].x; });
  // Columns: runs of regions, by their left edges, whose spans across the
  // page overlap the span of the column so far.
  std::vector<std::vector<int>> columns;
  int columnRight = 0;
  for (const int region : byLeft) {
    const cv::Rect& box = boxes[region];
    // The boxes come sorted by left edge, so comparing with the column's right edge is enough to
    // detect overlap. A box that starts exactly at that edge opens a new column. A width of zero
    // counts as one pixel, so two such boxes at the same x share a column.
    if (columns.empty() || box.x >= columnRight) {
      columns.emplace_back();
      columnRight = box.x + std::max(box.width, 1);
    } else {
      // The maximum keeps a narrow box from shrinking the column: after a span of 0 to 300, a box
      // from 10 to 100 leaves the edge at 300.
      columnRight = std::max(columnRight, box.x + std::max(box.width, 1));
    }
    columns.back().push_back(region);
  }
  std::vector<int> order;
  order.reserve(boxes.size());
  for (std::vector<int>& column : columns) {
    std::stable_sort(column.begin(), column.end(), [&](int a, int b) {
      // Boxes level with each other read from the left; the stable sorts leave identical corners
      // in index order.
      return boxes[a].y != boxes[b].y ? boxes[a].y < boxes[b].y : boxes[a].x < boxes[b].x;
    });
    order.insert(order.end(), column.begin(), column.end());
  }
  return order;
}

ReadingOrder OffsetReadingOrder(ReadingOrder order, int offset) {
  for (ReadingOrderGroup& group : order.groups) {
    for (ReadingOrderMember& member : group.members) {
      // Group members keep their numbers, because only the regions are renumbered.
      if (!member.group) member.index += offset;
    }
  }
  return order;
}

// Joins two orders where the added regions take the indexes from `before` on. If both are empty
// the result stays empty; if only one is, its regions are written out by index so that they keep
// their places beside the other's.
ReadingOrder MergedReadingOrder(const ReadingOrder& page, int before, const ReadingOrder& added,
                                int addedCount) {
  if (added.empty() && page.empty()) return page;
  if (before == 0) return added;
  ReadingOrder merged = page;
  if (merged.empty()) {
    merged.groups.emplace_back();
    for (int i = 0; i < before; ++i) merged.groups[0].members.push_back({false, i});
  }
  if (added.empty()) {
    for (int i = 0; i < addedCount; ++i) merged.groups[0].members.push_back({false, before + i});
    return merged;
  }
  // The added order's groups after the page's; its top level's members at
  // the end of the page's top level.
  const int shift = static_cast<int>(merged.groups.size()) - 1;
  const ReadingOrder offset = OffsetReadingOrder(added, before);
  for (std::size_t g = 0; g < offset.groups.size(); ++g) {
    ReadingOrderGroup group = offset.groups[g];
    for (ReadingOrderMember& member : group.members) {
      // The added top level dissolves into the page's, so its other groups move by one less than
      // the page's group count: with three groups on the page, added group 1 becomes group 3, the
      // index at which it is pushed below.
      if (member.group) member.index += shift;
    }
    if (g == 0) {
      auto& top = merged.groups[0].members;
      top.insert(top.end(), group.members.begin(), group.members.end());
    } else {
      merged.groups.push_back(std::move(group));
    }
  }
  return merged;
}

}  // namespace veld
