#include "annotation_xml/xml_text.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include <tinyxml.h>

namespace veld {

namespace {

// TinyXML's rules for reading a text, which it keeps for its own classes. The
// check must step through a text exactly as TinyXML's parser does, so it uses
// them rather than rules of its own. Never instantiated.
class TinyXmlRules : public TiXmlBase {
 public:
  using TiXmlBase::IsAlpha;
  using TiXmlBase::ReadName;
  using TiXmlBase::SkipWhiteSpace;
  using TiXmlBase::StringEqual;
};

using Rules = TinyXmlRules;

bool StartsWithUtf8Mark(const char* p) {
  return std::strncmp(p, "\xEF\xBB\xBF", 3) == 0;
}

bool InRange(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

// The length of the well-formed UTF-8 sequence at `p`; 0 when none starts
// there (a stray continuation byte, a lead byte without its continuation,
// an overlong form, a surrogate, a value above U+10FFFF).
std::size_t Utf8Length(const char* text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  if (p[0] < 0x80) return 1;
  if (InRange(p[0], 0xC2, 0xDF)) return InRange(p[1], 0x80, 0xBF) ? 2 : 0;
  if (InRange(p[0], 0xE0, 0xEF)) {
    const unsigned char low = p[0] == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = p[0] == 0xED ? 0x9F : 0xBF;
    return InRange(p[1], low, high) && InRange(p[2], 0x80, 0xBF) ? 3 : 0;
  }
  if (InRange(p[0], 0xF0, 0xF4)) {
    const unsigned char low = p[0] == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = p[0] == 0xF4 ? 0x8F : 0xBF;
    return InRange(p[1], low, high) && InRange(p[2], 0x80, 0xBF) && InRange(p[3], 0x80, 0xBF)
               ? 4
               : 0;
  }
  return 0;
}

// The first byte from `p` to the end of the text that is not part of a
// well-formed UTF-8 sequence; null when there is none. A zero byte ends the
// text, so a sequence is never read past it.
const char* FindInvalidUtf8(const char* p) {
  while (*p != '\0') {
    const std::size_t length = Utf8Length(p);
    if (length == 0) return p;
    p += length;
  }
  return nullptr;
}

int LineAt(const char* text, const char* at) {
  return 1 + static_cast<int>(std::count(text, at, '\n'));
}

// The character mode TinyXML reads the rest of a document in after its first
// declaration outside all elements, by the encoding that declaration names.
TiXmlEncoding EncodingNamed(const char* encoding) {
  if (*encoding == '\0') return TIXML_ENCODING_UTF8;
  const bool utf8 = Rules::StringEqual(encoding, "UTF-8", true, TIXML_ENCODING_UNKNOWN) ||
                    Rules::StringEqual(encoding, "UTF8", true, TIXML_ENCODING_UNKNOWN);
  return utf8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY;
}

enum class Node { kDeclaration, kComment, kCdata, kUnknown, kElement };

// What TinyXML takes the node at `p` (a '<') for, as TiXmlNode::Identify does.
Node Identify(const char* p, TiXmlEncoding encoding) {
  if (Rules::StringEqual(p, "<?xml", true, encoding)) return Node::kDeclaration;
  if (Rules::StringEqual(p, "<!--", false, encoding)) return Node::kComment;
  if (Rules::StringEqual(p, "<![CDATA[", false, encoding)) return Node::kCdata;
  if (Rules::StringEqual(p, "<!", false, encoding)) return Node::kUnknown;
  if (Rules::IsAlpha(static_cast<unsigned char>(p[1]), encoding) || p[1] == '_') {
    return Node::kElement;
  }
  return Node::kUnknown;
}

// Follows a text as TinyXML's TiXmlDocument::Parse, TiXmlElement::Parse and
// TiXmlElement::ReadValue go through it, but with the open elements on a list
// instead of the stack. Nodes that hold no elements are read by TinyXML's own
// parsers of them, whose results are thrown away.
class TinyXmlWalk {
 public:
  TinyXmlWalk(const std::string& text, int maxNesting)
      : start_(text.c_str()), maxNesting_(maxNesting) {
    cdata_.SetCDATA(true);
  }

  Status Run() {
    if (StartsWithUtf8Mark(start_)) {
      encoding_ = TIXML_ENCODING_UTF8;
      if (const char* bad = FindInvalidUtf8(start_)) return NotUtf8(bad, "its byte-order mark");
    }
    const char* p = Rules::SkipWhiteSpace(start_, encoding_);
    const char* withWhiteSpace = p;
    while (p != nullptr && *p != '\0') {
      if (open_.empty() && *p != '<') break;  // a document holds nothing but nodes
      if (*p != '<') {
        // A text inside an element. TinyXML keeps its leading blanks only
        // when it does not condense white space.
        p = text_.Parse(Condensed() ? p : withWhiteSpace, nullptr, encoding_);
      } else if (!open_.empty() && Rules::StringEqual(p, "</", false, encoding_)) {
        p = EndTag(p);
      } else {
        const Node node = Identify(p, encoding_);
        if (node == Node::kElement) {
          const char* const tag = p;
          p = StartTag(p);
          if (static_cast<int>(attributeNames_.size()) > kMaxAttributesPerElement) {
            return Refuse("an element with more than " +
                              std::to_string(kMaxAttributesPerElement) + " attributes",
                          tag);
          }
          if (static_cast<int>(open_.size()) > maxNesting_) {
            return Refuse("elements nested deeper than " + std::to_string(maxNesting_) + " levels",
                          tag);
          }
        } else {
          const bool inDocument = open_.empty();
          p = Leaf(node, p);
          if (node == Node::kDeclaration && inDocument && encoding_ == TIXML_ENCODING_UNKNOWN) {
            encoding_ = EncodingNamed(declaration_.Encoding());
            const char* bad = encoding_ == TIXML_ENCODING_UTF8 && p != nullptr
                                  ? FindInvalidUtf8(p)
                                  : nullptr;
            if (bad != nullptr) return NotUtf8(bad, "its XML declaration");
          }
        }
      }
      // Between the nodes of the document TinyXML always skips white space,
      // inside an element only when it condenses it.
      withWhiteSpace = p;
      if (open_.empty() || Condensed()) p = Rules::SkipWhiteSpace(p, encoding_);
    }
    return Status::Ok();
  }

 private:
  // A start tag at `p`, read as TiXmlElement::Parse reads it up to its
  // content: the position after its "/>" (an empty element) or after its '>'
  // (the element is then open). Null where TinyXML stops.
  const char* StartTag(const char* p) {
    p = Rules::SkipWhiteSpace(p + 1, encoding_);
    const char* const name = p;
    p = Rules::ReadName(p, &name_, encoding_);
    if (p == nullptr || *p == '\0') return nullptr;
    const std::string_view tagName(name, static_cast<std::size_t>(p - name));
    attributeNames_.clear();
    while (p != nullptr && *p != '\0' &&
           static_cast<int>(attributeNames_.size()) <= kMaxAttributesPerElement) {
      p = Rules::SkipWhiteSpace(p, encoding_);
      if (p == nullptr || *p == '\0') return nullptr;
      if (*p == '/') return p[1] == '>' ? p + 2 : nullptr;
      if (*p == '>') {
        open_.push_back(tagName);
        return p + 1;
      }
      p = attribute_.Parse(p, nullptr, encoding_);
      if (p == nullptr || *p == '\0') return nullptr;
      // TinyXML gives up on an element with an attribute named twice.
      const std::string& attributeName = attribute_.NameTStr();
      if (std::find(attributeNames_.begin(), attributeNames_.end(), attributeName) !=
          attributeNames_.end()) {
        return nullptr;
      }
      attributeNames_.push_back(attributeName);
    }
    return nullptr;
  }

  // The end of the innermost open element at `p` ("</"): TinyXML takes its
  // name, white space and '>', and stops at anything else.
  const char* EndTag(const char* p) {
    const std::string_view name = open_.back();
    if (std::strncmp(p + 2, name.data(), name.size()) != 0) return nullptr;
    p = Rules::SkipWhiteSpace(p + 2 + name.size(), encoding_);
    if (p == nullptr || *p != '>') return nullptr;
    open_.pop_back();
    return p + 1;
  }

  const char* Leaf(Node node, const char* p) {
    switch (node) {
      case Node::kDeclaration: return declaration_.Parse(p, nullptr, encoding_);
      case Node::kComment: return comment_.Parse(p, nullptr, encoding_);
      case Node::kCdata: return cdata_.Parse(p, nullptr, encoding_);
      default: return unknown_.Parse(p, nullptr, encoding_);
    }
  }

  static bool Condensed() { return TiXmlBase::IsWhiteSpaceCondensed(); }

  Status NotUtf8(const char* at, const char* claim) const {
    return Status::Error("the file is not valid UTF-8 (on line " +
                         std::to_string(LineAt(start_, at)) + "), which " + claim +
                         " says it is; it was not read");
  }

  Status Refuse(const std::string& what, const char* at) const {
    return Status::Error("the file holds " + what + " (on line " +
                         std::to_string(LineAt(start_, at)) +
                         "), which no annotation file does; it was not read");
  }

  const char* const start_;
  const int maxNesting_;
  TiXmlEncoding encoding_ = TIXML_ENCODING_UNKNOWN;
  // The names of the open elements, innermost last, inside the text.
  std::vector<std::string_view> open_;
  // TinyXML's parsers of single nodes, used over and over.
  TiXmlDeclaration declaration_;
  TiXmlComment comment_;
  TiXmlText text_{""};
  TiXmlText cdata_{""};
  TiXmlUnknown unknown_;
  TiXmlAttribute attribute_;
  std::string name_;
  std::vector<std::string> attributeNames_;
};

}  // namespace

std::string PrepareXmlText(const std::string& bytes) {
  const std::size_t end = std::min(bytes.size(), bytes.find('\0'));
  std::string text;
  text.reserve(end + kXmlTextPadding);
  std::size_t at = 0;
  while (at < end) {
    const std::size_t cr = std::min(end, bytes.find('\r', at));
    text.append(bytes, at, cr - at);
    if (cr == end) break;
    text += '\n';
    at = cr + 1;
    if (at < end && bytes[at] == '\n') ++at;
  }
  text.append(kXmlTextPadding, '\0');
  return text;
}

Status CheckXmlText(const std::string& text, int maxNesting) {
  return TinyXmlWalk(text, maxNesting).Run();
}

Status ParseXmlDocument(std::string bytes, TiXmlDocument* document) {
  const std::string text = PrepareXmlText(bytes);
  bytes = std::string();  // only the text is needed from here on
  const Status checked = CheckXmlText(text, kMaxElementNesting);
  if (!checked.ok()) return checked;
  document->Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
  return Status::Ok();
}

}  // namespace veld
