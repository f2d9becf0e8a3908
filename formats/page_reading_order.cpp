/*
 * Turns a page's reading order into a flat list of groups that refer to one another by index,
 * builds the XML element back from such a list, and decides how far a file must change to hold
 * another order. Reading and building both walk the groups breadth first, through a pending list
 * that grows as groups turn up inside others. Group 0 is the top group throughout, and the
 * comparison matches groups by number.
 */
#include "formats/page_reading_order.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "formats/xml_references.h"

namespace veld {

namespace {

bool IsGroup(std::string_view local) {
  return local == "OrderedGroup" || local == "UnorderedGroup" || local == "OrderedGroupIndexed" ||
         local == "UnorderedGroupIndexed";
}

bool IsOrdered(std::string_view local) {
  return local == "OrderedGroup" || local == "OrderedGroupIndexed";
}

}  // namespace

pugi::xml_node PageReadingOrderElement(const pugi::xml_node& page) {
  return ChildByLocalName(page, "ReadingOrder");
}

ReadingOrder ReadPageReadingOrder(const PageDocument& document, const pugi::xml_node& page,
                                  const std::function<int(const std::string&)>& resolve) {
  ReadingOrder order;
  const pugi::xml_node element = PageReadingOrderElement(page);
  pugi::xml_node top;
  // The first group element is the top one; text, comments and later siblings are passed over. A
  // missing "ReadingOrder" is a null node without children, so it ends in the same empty order as
  // an element without a group.
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element && IsGroup(LocalName(child))) {
      top = child;
      break;
    }
  }
  if (!top) return order;
  // (element, its group's index) of the groups still to read.
  std::vector<std::pair<pugi::xml_node, int>> pending;
  // The index is taken before the push, so it is the new group's own place in order.groups. Every
  // group must be added here, or it would never be queued for its members to be read.
  const auto open = [&](const pugi::xml_node& group) {
    const int index = static_cast<int>(order.groups.size());
    ReadingOrderGroup made;
    made.ordered = IsOrdered(LocalName(group));
    made.id = document.Value(group, "id");
    made.caption = document.Value(group, "caption");
    order.groups.push_back(std::move(made));
    pending.push_back({group, index});
    return index;
  };
  open(top);
  // Each group's members are read whole before the groups inside it, which
  // get the next numbers: a group stands after the one that holds it.
  // Each reference's id in one text, kept from one to the next.
  std::string id;
  std::string expanded;
  for (std::size_t next = 0; next < pending.size(); ++next) {
    // Copied out, not bound by reference: open() pushes to pending and may move its elements while
    // this group is still being read. Numbers follow the queue: if the top group holds A and C,
    // and A holds B, then A is 1, C is 2 and B is 3.
    const auto [group, index] = pending[next];
    for (pugi::xml_node child = group.first_child(); child; child = child.next_sibling()) {
      if (child.type() != pugi::node_element) continue;
      const std::string_view local = LocalName(child);
      if (local == "RegionRefIndexed" || local == "RegionRef") {
        id.assign(document.ValueView(child.attribute("regionRef"), &expanded));
        const int region = resolve(id);
        if (region >= 0) order.groups[index].members.push_back({false, region});
      } else if (IsGroup(local)) {
        // Opened in a statement of its own, because open() may move order.groups; the holding
        // group is looked up by index only afterwards.
        const int inner = open(child);
        order.groups[index].members.push_back({true, inner});
      }
    }
  }
  return order;
}

pugi::xml_node BuildPageReadingOrder(pugi::xml_node parent, const ReadingOrder& order,
                                     const std::function<std::string(int)>& idOf,
                                     const std::function<std::string(const char*)>& name,
                                     const std::function<bool(const std::string&)>& taken) {
  pugi::xml_node element = parent.append_child(name("ReadingOrder").c_str());
  if (order.empty()) return element;
  int made = 0;
  // The counter is shared by all groups of one call and moves on with each try, so no made id
  // comes twice: with "ro0" taken, the first two are "ro1" and "ro2".
  const auto groupId = [&](const ReadingOrderGroup& group) {
    if (!group.id.empty()) return group.id;
    std::string id;
    do {
      id = "ro" + std::to_string(made++);
    } while (taken(id));
    return id;
  };
  const auto set = [](pugi::xml_node node, const char* attribute, const std::string& value) {
    node.append_attribute(attribute).set_value(EscapedAttributeValue(value).c_str());
  };
  const auto fill = [&](pugi::xml_node node, const ReadingOrderGroup& group) {
    set(node, "id", groupId(group));
    if (!group.caption.empty()) set(node, "caption", group.caption);
  };
  std::vector<std::pair<pugi::xml_node, int>> pending;
  const ReadingOrderGroup& top = order.groups[0];
  pugi::xml_node topNode =
      element.append_child(name(top.ordered ? "OrderedGroup" : "UnorderedGroup").c_str());
  fill(topNode, top);
  pending.push_back({topNode, 0});
  std::vector<bool> written(order.groups.size(), false);
  written[0] = true;
  for (std::size_t next = 0; next < pending.size(); ++next) {
    pugi::xml_node node = pending[next].first;
    const ReadingOrderGroup& group = order.groups[pending[next].second];
    int place = 0;
    for (const ReadingOrderMember& member : group.members) {
      if (member.group) {
        // Skips the top group, an index out of range and a group already written, so each group is
        // written at most once and a cycle of groups cannot keep the loop going. A skipped member
        // uses up no place, so the written indexes run 0, 1, 2 without a gap.
        if (member.index <= 0 || member.index >= static_cast<int>(order.groups.size()) ||
            written[member.index]) {
          continue;
        }
        written[member.index] = true;
        const ReadingOrderGroup& inner = order.groups[member.index];
        const char* kind = group.ordered
                               ? (inner.ordered ? "OrderedGroupIndexed" : "UnorderedGroupIndexed")
                               : (inner.ordered ? "OrderedGroup" : "UnorderedGroup");
        pugi::xml_node child = node.append_child(name(kind).c_str());
        fill(child, inner);
        if (group.ordered) set(child, "index", std::to_string(place++));
        pending.push_back({child, member.index});
      } else {
        pugi::xml_node child =
            node.append_child(name(group.ordered ? "RegionRefIndexed" : "RegionRef").c_str());
        if (group.ordered) set(child, "index", std::to_string(place++));
        set(child, "regionRef", idOf(member.index));
      }
    }
  }
  return element;
}

ReadingOrderEdit EditOfReadingOrder(const ReadingOrder& file, const ReadingOrder& wanted,
                                    std::vector<int>* appended) {
  appended->clear();
  if (file == wanted) return ReadingOrderEdit::kNone;
  if (file.empty() || wanted.empty() || file.groups.size() != wanted.groups.size()) {
    return ReadingOrderEdit::kRewrite;
  }
  // Appending touches the top level alone, so any difference in an inner group needs a rewrite.
  for (std::size_t g = 1; g < file.groups.size(); ++g) {
    if (!(file.groups[g] == wanted.groups[g])) return ReadingOrderEdit::kRewrite;
  }
  const ReadingOrderGroup& had = file.groups[0];
  const ReadingOrderGroup& wants = wanted.groups[0];
  // The size is tested before std::equal, which reads as many members of wants as had holds. With
  // regions 4, 7 in the file, a wanted 4, 7, 9 appends 9, while 7, 4, 9 is a rewrite.
  if (had.ordered != wants.ordered || had.id != wants.id || had.caption != wants.caption ||
      wants.members.size() < had.members.size() ||
      !std::equal(had.members.begin(), had.members.end(), wants.members.begin())) {
    return ReadingOrderEdit::kRewrite;
  }
  for (std::size_t i = had.members.size(); i < wants.members.size(); ++i) {
    // Regions met before this group stay in *appended, so the list counts only when the answer is
    // kAppend.
    if (wants.members[i].group) return ReadingOrderEdit::kRewrite;
    appended->push_back(wants.members[i].index);
  }
  return ReadingOrderEdit::kAppend;
}

}  // namespace veld
