#include "formats/xml_chars.h"

#include <cstdint>
#include <cstring>

#include <pugixml.hpp>

#include "model/quoted_text.h"
#include "model/utf8_text.h"

namespace veld {

namespace {

// The element itself in a message: its name, and its id when it has one.
std::string ElementForMessage(const pugi::xml_node& element) {
  std::string text = QuoteForMessage(element.name());
  const char* id = element.attribute("id").value();
  if (*id != '\0' && IsXmlText(id)) text += " " + QuoteForMessage(id);
  return text;
}

// Where in the document `node` stands, for a message: " in" the nearest
// element at or above it, and the nearest one above that with an id.
std::string PlaceOf(pugi::xml_node node) {
  while (node && node.type() != pugi::node_element) node = node.parent();
  if (!node) return " before the root element";
  const std::string place =
      IsXmlText(node.name()) ? " in " + ElementForMessage(node) : " in an element";
  for (pugi::xml_node up = node.parent(); up; up = up.parent()) {
    if (up.type() == pugi::node_element && *up.attribute("id").value() != '\0' &&
        IsXmlText(up.name()) && IsXmlText(up.attribute("id").value())) {
      return place + " inside " + ElementForMessage(up);
    }
  }
  return place;
}

// The nodes of a document in document order, without recursion.
pugi::xml_node NextInDocument(pugi::xml_node node) {
  if (node.first_child()) return node.first_child();
  while (node && !node.next_sibling()) node = node.parent();
  return node ? node.next_sibling() : pugi::xml_node();
}

// The first text of `node` that XML cannot hold, checked without a message
// (every node of a document is checked); the message is made for that text
// alone.
Status CheckNode(const pugi::xml_node& node) {
  const auto fail = [&node](std::string_view value, const std::string& what) {
    return CheckXmlValue(value, what + PlaceOf(node));
  };
  switch (node.type()) {
    case pugi::node_element:
    case pugi::node_declaration:
      if (node.type() == pugi::node_element && !IsXmlText(node.name())) {
        return fail(node.name(), "the name of an element");
      }
      for (const pugi::xml_attribute& attribute : node.attributes()) {
        if (!IsXmlText(attribute.name())) return fail(attribute.name(), "the name of an attribute");
        if (!IsXmlText(attribute.value())) {
          return fail(attribute.value(), "the attribute " + QuoteForMessage(attribute.name()));
        }
      }
      return Status::Ok();
    case pugi::node_pcdata:
    case pugi::node_cdata:
      return IsXmlText(node.value()) ? Status::Ok() : fail(node.value(), "the text");
    case pugi::node_comment:
      return IsXmlText(node.value()) ? Status::Ok() : fail(node.value(), "a comment");
    case pugi::node_doctype:
      return CheckXmlValue(node.value(), "the document type declaration");
    case pugi::node_pi:
      if (!IsXmlText(node.name())) return fail(node.name(), "a processing instruction");
      return IsXmlText(node.value()) ? Status::Ok()
                                     : fail(node.value(), "a processing instruction");
    default: return Status::Ok();
  }
}

// Whether `text` plainly holds only characters XML can hold, without a
// parse: all of it is UTF-8 of such characters, and every character
// reference ("&#12;", "&#x1;") names one. So is nearly every file; one that
// is not (in Latin-1 or UTF-16, or with such a reference, which a comment
// may also hold as plain text) is parsed to tell, and to say where.
bool PlainlyXmlText(const std::string& text) {
  if (FirstNonXmlChar(text) != text.size()) return false;
  for (std::size_t at = text.find("&#"); at != std::string::npos; at = text.find("&#", at + 2)) {
    std::size_t digit = at + 2;
    const bool hex = digit < text.size() && text[digit] == 'x';
    if (hex) ++digit;
    char32_t code = 0;
    std::size_t end = digit;
    // Eight digits at most: more would pass U+10FFFF (and overflow).
    for (; end < text.size() && end - digit < 8; ++end) {
      const char c = text[end];
      const int value = c >= '0' && c <= '9'                ? c - '0'
                        : hex && c >= 'a' && c <= 'f'       ? c - 'a' + 10
                        : hex && c >= 'A' && c <= 'F'       ? c - 'A' + 10
                                                            : -1;
      if (value < 0) break;
      code = code * (hex ? 16 : 10) + static_cast<char32_t>(value);
    }
    if (end == digit || end >= text.size() || text[end] != ';' || !IsXmlChar(code)) return false;
  }
  return true;
}

}  // namespace

bool IsXmlChar(char32_t code) {
  return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
         (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

std::size_t FirstNonXmlChar(std::string_view text) {
  const char* const bytes = text.data();
  const std::size_t size = text.size();
  std::size_t at = 0;
  while (at < size) {
    // Eight bytes at a time while all are printable ASCII (0x20 to 0x7F),
    // as nearly every byte of a file is: none has its high bit set, and none
    // is below 0x20 (the test of a byte below n, (w - n) & ~w & high bits).
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
    while (at + 8 <= size) {
      std::uint64_t word;
      std::memcpy(&word, bytes + at, sizeof word);
      if (((word | ((word - 0x20 * kOnes) & ~word)) & kHigh) != 0) break;
      at += 8;
    }
    if (at >= size) break;
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (static_cast<unsigned char>(byte - 0x20) < 0x60 || byte == '\n' || byte == '\t' ||
        byte == '\r') {
      ++at;
      continue;
    }
    const std::string_view rest = text.substr(at);
    const std::size_t length = Utf8SequenceLength(rest);
    if (length == 0 || !IsXmlChar(Utf8CodePoint(rest, length))) return at;
    at += length;
  }
  return at;
}

Status CheckXmlValue(std::string_view value, const std::string& what) {
  const std::size_t at = FirstNonXmlChar(value);
  if (at == value.size()) return Status::Ok();
  return XmlValueError(value, at, what);
}

Status XmlValueError(std::string_view value, std::size_t at, const std::string& what) {
  const std::string after =
      at == 0 ? "at its start" : "after " + QuoteForMessage(value.substr(0, at));
  return Status::Error(what + " holds " + DescribeCharacterAt(value, at) + " (" + after +
                       "): XML cannot hold it");
}

std::string RegionForMessage(std::size_t position, const std::string& id) {
  if (!id.empty() && IsXmlText(id)) return "region " + QuoteForMessage(id);
  return "region number " + std::to_string(position + 1);
}

Status CheckWrittenXml(const std::string& text) {
  if (PlainlyXmlText(text)) return Status::Ok();
  pugi::xml_document document;
  const pugi::xml_parse_result parsed =
      document.load_buffer(text.data(), text.size(), pugi::parse_full, pugi::encoding_auto);
  if (!parsed) {
    return Status::Error(std::string("the file would not be well-formed XML (") +
                         parsed.description() + ")");
  }
  for (pugi::xml_node node = document.first_child(); node; node = NextInDocument(node)) {
    const Status status = CheckNode(node);
    if (!status.ok()) return Status::Error("the file would not be well-formed XML: " + status.reason());
  }
  return Status::Ok();
}

}  // namespace veld
