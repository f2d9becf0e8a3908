// What the 2019-07-15 page-content schema allows each element to hold: its
// attributes and its child elements in the order the schema's sequences give
// them. A conversion to 2019 puts what an older version wrote into these
// places, and names what has none.
#ifndef VELD_FORMATS_PAGE_2019_VOCABULARY_H_
#define VELD_FORMATS_PAGE_2019_VOCABULARY_H_

#include <string_view>

namespace veld {

struct Page2019Element {
  std::string_view name;        // local name: "TextLine"
  std::string_view attributes;  // space-separated: "id primaryLanguage ..."
  // Its children in the schema's order, one slot per entry; a slot lists
  // the elements of one choice, space-separated ("" ends the list). The
  // elements of a text-only element (Unicode, Creator) have none.
  std::string_view slots[12];
};

// The element of local name `name`; null for one the schema does not have.
const Page2019Element* FindPage2019Element(std::string_view name);

// Whether `element` may carry the attribute `name` (namespace declarations
// and the schema instance's attributes are the root's and always allowed).
bool Page2019Allows(const Page2019Element& element, std::string_view name);

// The slot (from 0) of the child `child` in `element`; -1 when the schema
// gives it none there.
int Page2019Slot(const Page2019Element& element, std::string_view child);

}  // namespace veld

#endif  // VELD_FORMATS_PAGE_2019_VOCABULARY_H_
