// How the region types are told in page-content (PAGE) files: the element of
// a region, the type attribute of a text region, and the "structure" entry of
// the custom attribute, which tells a title from a sub-title and carries the
// types that have no element of their own.
#ifndef VELD_FORMATS_PAGE_TYPES_H_
#define VELD_FORMATS_PAGE_TYPES_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace veld {

// `name`, an element's name, without its namespace prefix ("pc:TextRegion"
// gives "TextRegion"): page elements are told by it, whatever the prefix.
std::string_view LocalName(std::string_view name);

// Whether `localName` (no namespace prefix) is the element of a region:
// TextRegion, ImageRegion, ..., UnknownRegion, as the table of region types
// and the kinds files bring name them.
bool IsPageRegionElement(std::string_view localName);

// The type name of a region element `localName` with the attributes `type`
// and `custom` ("" when absent):
//   - TextRegion: its type (or, without one, the structure type of custom)
//     by the table: "header" is "pageheader", "heading" is "title" or, with
//     the structure type "subtitle", "subtitle"; a text that is already one
//     of the table's type names is itself; any other text is kept as it is
//     ("credit", "MainZone"); none at all is "paragraph".
//   - UnknownRegion and CustomRegion: the structure type of custom if there
//     is one (a type that has no element of its own), else "unknown" or
//     "custom".
//   - every other region element: the type of its row ("image", "separator").
// "" for an element that is no region element.
std::string PageTypeName(std::string_view localName, std::string_view type,
                         std::string_view custom);

// How a type name is written: the element, the type attribute ("" for none)
// and the structure type of custom ("" for none). The seventeen types by the
// table, the kinds files bring by their element; another text that is one of
// the schema's types of text regions ("credit", "drop-capital", ...) as a
// TextRegion of that type; any other text as an UnknownRegion whose structure
// type is the text, when the text can stand there (not empty, no zero byte;
// blanks, ";", "{", "}", ":", "\\" and control characters are escaped, as
// "\u0020", "\u0001"), "unknown" plain.
struct PageKind {
  std::string element;
  std::string type;
  std::string structure;
};
PageKind PageKindOf(const std::string& typeName);

// The offset of the first character of `typeName` that a page-content file
// cannot hold as PageKindOf writes it; typeName.size() when there is none.
// The types of the table and of the schema are written as elements and
// types, any other into custom, whose escapes carry the control characters
// but the zero byte; the rest must be text XML can hold (FirstNonXmlChar).
std::size_t FirstUnwritableInType(std::string_view typeName);

// The type of the "structure" entry of a custom attribute
// ("readingOrder {index:0;} structure {type:heading;}" gives "heading");
// "" when there is none.
std::string StructureTypeOf(std::string_view custom);

// `custom` with the type of its "structure" entry set to `type`, other
// entries and the structure's other keys kept; the type is removed (and an
// entry left empty with it) when `type` is "".
std::string WithStructureType(const std::string& custom, const std::string& type);

}  // namespace veld

#endif  // VELD_FORMATS_PAGE_TYPES_H_
