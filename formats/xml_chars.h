// The characters an XML file can hold, and the checks by which every writer of
// XML makes sure that what it writes is well-formed. XML holds Unicode text
// in well-formed UTF-8 (or another encoding of it), and of that only the
// characters of its Char production: most control characters, the zero byte
// and U+FFFE and U+FFFF it cannot hold at all, not even as character
// references ("&#x1;" is as ill-formed as the byte itself). A value that
// holds one cannot be written in any form that reads back as the same
// bytes, so a writer refuses it, naming it, and writes nothing.
#ifndef VELD_FORMATS_XML_CHARS_H_
#define VELD_FORMATS_XML_CHARS_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "model/status.h"

namespace veld {

// Whether XML 1.0 can hold the character `code`: a tab, a line feed, a
// carriage return, U+0020 to U+D7FF, U+E000 to U+FFFD, U+10000 to U+10FFFF.
bool IsXmlChar(char32_t code);

// The offset of the first byte of `text` that does not begin a character XML
// can hold in well-formed UTF-8 (FirstInvalidUtf8 for the bytes, IsXmlChar
// for the characters); text.size() when there is none.
std::size_t FirstNonXmlChar(std::string_view text);

// Whether XML can hold all of `text`.
inline bool IsXmlText(std::string_view text) { return FirstNonXmlChar(text) == text.size(); }

// Ok when XML can hold all of `value`. Otherwise an error that names the
// value by `what` ("the type of region \"2\"") and says which character, and
// after which part of the value, it cannot hold:
//   the type of region "2" holds the byte 0xFF, which is not UTF-8, after
//   "para"; XML cannot hold it
// The value itself is never quoted past that point, so the message is text.
Status CheckXmlValue(std::string_view value, const std::string& what);

// The error of CheckXmlValue for the character at `at` of `value`, which the
// caller found XML cannot hold (in a form of its own, such as an escape).
Status XmlValueError(std::string_view value, std::size_t at, const std::string& what);

// How a message names the region at `position` (from 0) of an image's list
// whose id is `id`: by the id when XML can hold it and it is not empty
// ("region \"2\""), otherwise by its place ("region number 3").
std::string RegionForMessage(std::size_t position, const std::string& id);

// Ok when `text`, a whole XML document as a writer made it (in any encoding
// its declaration or byte-order mark names), holds only characters XML can
// hold: in every name, text, attribute, comment, processing instruction and
// document type declaration, character references decoded. A text that is
// UTF-8 of such characters, each of its character references naming one
// too, is taken as it is; any other is parsed (pugixml), failing when it is
// not well-formed, and walked. Otherwise an error saying what and where (the
// element, and the nearest one above it with an id): the last check before
// a file is written, for what came from a document the tool did not make.
Status CheckWrittenXml(const std::string& text);

}  // namespace veld

#endif  // VELD_FORMATS_XML_CHARS_H_
