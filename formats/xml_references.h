// The references and line ends of XML text as a reader expands them, for a
// document parsed with its text kept as the file has it (the page-content
// writer gives back every byte it does not change, and so parses nothing
// into another form): the values it reads are expanded here, the values it
// writes escaped here, so that any reader of the file gets them back.
#ifndef VELD_FORMATS_XML_REFERENCES_H_
#define VELD_FORMATS_XML_REFERENCES_H_

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace veld {

// The internal general entities a document type declares: name to
// replacement text (the literal of the declaration with its character
// references expanded, as the declaration makes it).
using XmlEntities = std::map<std::string, std::string, std::less<>>;

// The most bytes one value grows to by its entities. A reference that would
// make it longer (a few nested entities can stand for gigabytes) stays as it
// is written.
inline constexpr std::size_t kMaxExpandedValue = std::size_t{1} << 20;

// The internal general entities declared in `doctype`, the text of a
// document type declaration between "<!DOCTYPE" and its closing '>'. The
// first declaration of a name counts, as in XML; parameter entities and
// external entities (SYSTEM, PUBLIC) are not held. Comments, processing
// instructions and quoted literals of other declarations are stepped over.
XmlEntities DeclaredEntities(std::string_view doctype);

// The value of an attribute whose text between its quotes is `raw`, as an
// XML reader gives it: the five predefined references, character references
// and the references to `entities` (recursively, in their replacement text
// too) expanded; a literal tab, LF, CR or CR LF a space. A reference that
// cannot be expanded (undeclared, recursive, or beyond kMaxExpandedValue)
// stays as written.
std::string ExpandedAttributeValue(std::string_view raw, const XmlEntities& entities);

// `value` as the text of an attribute between double quotes that a reader
// expands to exactly `value`: '&', '<' and '"' as references, and tab, LF and
// CR as character references (literal, a reader would make them spaces).
std::string EscapedAttributeValue(std::string_view value);

// `text` as character data that a reader gives back as exactly `text`: '&',
// '<' and '>' as references, CR as "&#13;" (literal, a reader would make it
// a line end).
std::string EscapedText(std::string_view text);

}  // namespace veld

#endif  // VELD_FORMATS_XML_REFERENCES_H_
