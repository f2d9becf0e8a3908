// The reading order of a page-content file: its "ReadingOrder" element, a
// group (ordered or unordered) of references to regions and of groups,
// nested, read into a ReadingOrder and written from one.
#ifndef VELD_FORMATS_PAGE_READING_ORDER_H_
#define VELD_FORMATS_PAGE_READING_ORDER_H_

#include <functional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "formats/page_document.h"
#include "model/reading_order.h"

namespace veld {

// The "ReadingOrder" of `page`; empty when there is none.
pugi::xml_node PageReadingOrderElement(const pugi::xml_node& page);

// The reading order of `page` in `document`: its groups as they nest, in
// document order, each reference as the region `resolve` gives its
// regionRef (-1 to leave it out: an id that names no region). Groups with
// their id and caption. Empty for a page without one. Without recursion.
ReadingOrder ReadPageReadingOrder(const PageDocument& document, const pugi::xml_node& page,
                                  const std::function<int(const std::string&)>& resolve);

// Appends to `parent` a new "ReadingOrder" element (named by `name`, which
// adds the document's prefix) holding `order`, each region referred to by
// the id `idOf` gives it; values set escaped for a tree of raw text. An
// ordered group's members are "RegionRefIndexed", "OrderedGroupIndexed" and
// "UnorderedGroupIndexed" with their index, an unordered group's
// "RegionRef", "OrderedGroup" and "UnorderedGroup"; a group the tool made
// gets the id "ro" and its number, unused in the document as `taken` says.
// Returns the new element. Without recursion.
pugi::xml_node BuildPageReadingOrder(pugi::xml_node parent, const ReadingOrder& order,
                                     const std::function<std::string(int)>& idOf,
                                     const std::function<std::string(const char*)>& name,
                                     const std::function<bool(const std::string&)>& taken);

// How a file whose reading order is `file` comes to hold `wanted` (both of
// the same regions' numbers): not at all (they are the same), by appending
// regions to its top level (`wanted` is `file` with the regions of
// *appended after its top level's members), or by writing it anew.
enum class ReadingOrderEdit { kNone, kAppend, kRewrite };
ReadingOrderEdit EditOfReadingOrder(const ReadingOrder& file, const ReadingOrder& wanted,
                                    std::vector<int>* appended);

}  // namespace veld

#endif  // VELD_FORMATS_PAGE_READING_ORDER_H_
