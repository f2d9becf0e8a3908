#include "formats/xml_chars.h"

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
  std::string place;
  place = IsXmlText(node.name()) ? " in " + ElementForMessage(node) : " in an element";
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

Status CheckNode(const pugi::xml_node& node) {
  const std::string place = PlaceOf(node);
  switch (node.type()) {
    case pugi::node_element:
    case pugi::node_declaration: {
      if (node.type() == pugi::node_element) {
        const Status name = CheckXmlValue(node.name(), "the name of an element" + place);
        if (!name.ok()) return name;
      }
      for (const pugi::xml_attribute& attribute : node.attributes()) {
        const Status name = CheckXmlValue(attribute.name(), "the name of an attribute" + place);
        if (!name.ok()) return name;
        const Status value = CheckXmlValue(
            attribute.value(), "the attribute " + QuoteForMessage(attribute.name()) + place);
        if (!value.ok()) return value;
      }
      return Status::Ok();
    }
    case pugi::node_pcdata:
    case pugi::node_cdata: return CheckXmlValue(node.value(), "the text" + place);
    case pugi::node_comment: return CheckXmlValue(node.value(), "a comment" + place);
    case pugi::node_doctype:
      return CheckXmlValue(node.value(), "the document type declaration");
    case pugi::node_pi: {
      const Status name = CheckXmlValue(node.name(), "a processing instruction" + place);
      if (!name.ok()) return name;
      return CheckXmlValue(node.value(), "a processing instruction" + place);
    }
    default: return Status::Ok();
  }
}

}  // namespace

bool IsXmlChar(char32_t code) {
  return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
         (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

std::size_t FirstNonXmlChar(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    // ASCII first: nearly every byte of a file is one.
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x20 && byte < 0x80) {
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
