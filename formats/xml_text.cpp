#include "formats/xml_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include <tinyxml.h>

#include "model/utf8_text.h"

namespace veld {

namespace {

// TinyXML's rules for reading a text, which it keeps for its own classes. The
// check must step through a text exactly as TinyXML's parser does, so it uses
// them rather than rules of its own. Never instantiated.
class TinyXmlRules : public TiXmlBase {
 public:
  using TiXmlBase::IsAlpha;
  using TiXmlBase::IsWhiteSpace;
  using TiXmlBase::ReadName;
  using TiXmlBase::SkipWhiteSpace;
  using TiXmlBase::StringEqual;
};

using Rules = TinyXmlRules;

bool StartsWithUtf8Mark(const char* p) {
  return std::strncmp(p, "\xEF\xBB\xBF", 3) == 0;
}

// The three-byte marks that TinyXML skips like white space in UTF-8 mode.
bool IsSkippedMark(const char* p) {
  return StartsWithUtf8Mark(p) || std::strncmp(p, "\xEF\xBF\xBE", 3) == 0 ||
         std::strncmp(p, "\xEF\xBF\xBF", 3) == 0;
}

// The first byte from `p` to the end of the text that is not part of a
// well-formed UTF-8 sequence; null when there is none. A zero byte ends the
// text, so a sequence is never read past it.
const char* FindInvalidUtf8(const char* p) {
  while (*p != '\0') {
    // A sequence is four bytes at most; strnlen never looks past the zero
    // byte that ends the text.
    const std::size_t length = Utf8SequenceLength(std::string_view(p, strnlen(p, 4)));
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

using TextSpan = RootElementStream::Span;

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
  // With `rootElements`, the walk also lists the elements inside the root
  // that TinyXML reads whole, by their place in `text`.
  TinyXmlWalk(const std::string& text, int maxNesting,
              std::vector<TextSpan>* rootElements = nullptr)
      : start_(text.c_str()), maxNesting_(maxNesting), rootElements_(rootElements) {
    cdata_.SetCDATA(true);
  }

  // The character mode TinyXML reads the root in: that of the text before it.
  TiXmlEncoding RootEncoding() const { return rootEncoding_; }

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
        p = EndOfText(Condensed() ? p : withWhiteSpace);
        afterText_ = true;
      } else if (!open_.empty() && Rules::StringEqual(p, "</", false, encoding_)) {
        p = EndTag(p);
        if (p != nullptr && InRoot() && open_.size() == 1) {
          ListRootElement(elementBegin_, p, elementAfterText_);
        }
        afterText_ = false;
      } else {
        const Node node = Identify(p, encoding_);
        const bool afterText = std::exchange(afterText_, false);
        if (node == Node::kElement) {
          const char* const tag = p;
          const std::size_t depth = open_.size();
          if (depth == 0 && ++topLevelElements_ == 1) rootEncoding_ = encoding_;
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
          if (p != nullptr && InRoot() && depth == 1) {
            if (open_.size() == 1) {
              ListRootElement(tag, p, afterText);  // an empty element, "<tag/>"
            } else {
              elementBegin_ = tag;
              elementAfterText_ = afterText;
            }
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

  // Where TiXmlText::Parse, given the text at `p` (no '<'), stops: at the
  // '<' that ends it, or null. Up to an entity ('&') a text is taken
  // character by character to the first '<', and a character of several
  // bytes never holds one where TinyXML reads UTF-8 (the text was found
  // valid UTF-8 there), so a text without '&' before its '<' ends there
  // (unless the '<' ends the whole text, where TinyXML gives null); any
  // other is left to TinyXML's parser, which copies each character into a
  // string of its own.
  const char* EndOfText(const char* p) {
    const char* const stop = p + std::strcspn(p, "<&");
    if (*stop == '<' && stop[1] != '\0') return stop;
    return text_.Parse(p, nullptr, encoding_);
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

  // Inside the first element of the document, which TinyXML takes for the
  // root.
  bool InRoot() const { return !open_.empty() && topLevelElements_ == 1; }

  void ListRootElement(const char* begin, const char* end, bool afterText) {
    if (rootElements_ == nullptr) return;
    // Lines are counted on from the last element listed, so that the whole
    // text is counted once.
    linesBeforeCursor_ += static_cast<int>(std::count(lineCursor_, begin, '\n'));
    lineCursor_ = begin;
    rootElements_->push_back({static_cast<std::size_t>(begin - start_),
                              static_cast<std::size_t>(end - start_), linesBeforeCursor_,
                              afterText});
  }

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
  std::vector<TextSpan>* const rootElements_;
  TiXmlEncoding encoding_ = TIXML_ENCODING_UNKNOWN;
  TiXmlEncoding rootEncoding_ = TIXML_ENCODING_UNKNOWN;
  int topLevelElements_ = 0;
  // Where the element inside the root that is open now begins.
  const char* elementBegin_ = nullptr;
  bool elementAfterText_ = false;
  // Whether the last node was a text.
  bool afterText_ = false;
  const char* lineCursor_ = start_;
  int linesBeforeCursor_ = 0;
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

// Whether CheckXmlText with kMaxElementNesting passes `text` for certain,
// seen at a glance: ASCII alone (so nothing can be wrong UTF-8), at most
// kMaxElementNesting '<' (each level of nesting opens with one) and at most
// kMaxAttributesPerElement '=' (each attribute holds one).
bool PassesCheckAtAGlance(const std::string& text) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  // The bytes taken eight at a time: a byte of 0x80 or more sets a top bit.
  std::uint64_t bits = 0;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + i, 8);
    bits |= word;
  }
  for (; i < size; ++i) bits |= static_cast<unsigned char>(data[i]);
  if ((bits & 0x8080808080808080ULL) != 0) return false;
  const auto atMost = [&](char c, std::size_t limit) {
    std::size_t count = 0;
    for (const void* at = std::memchr(data, c, size); at != nullptr;) {
      if (++count > limit) return false;
      const std::size_t next = static_cast<std::size_t>(static_cast<const char*>(at) - data) + 1;
      at = std::memchr(data + next, c, size - next);
    }
    return true;
  };
  return atMost('<', static_cast<std::size_t>(kMaxElementNesting)) &&
         atMost('=', static_cast<std::size_t>(kMaxAttributesPerElement));
}

}  // namespace

std::string PrepareXmlText(std::string bytes) {
  bytes.resize(std::min(bytes.size(), bytes.find('\0')));
  // Line ends only ever shrink, so the text is written over the bytes it is
  // made from, from the first CR on: a file without one is left as it is.
  const std::size_t firstCr = bytes.find('\r');
  if (firstCr == std::string::npos) {
    bytes.append(kXmlTextPadding, '\0');
    return bytes;
  }
  std::size_t to = firstCr;
  for (std::size_t from = firstCr; from < bytes.size(); ++from) {
    if (bytes[from] != '\r') {
      bytes[to++] = bytes[from];
      continue;
    }
    bytes[to++] = '\n';
    if (from + 1 < bytes.size() && bytes[from + 1] == '\n') ++from;
  }
  bytes.resize(to);
  bytes.append(kXmlTextPadding, '\0');
  return bytes;
}

Status CheckXmlText(const std::string& text, int maxNesting) {
  return TinyXmlWalk(text, maxNesting).Run();
}

Status ParseXmlDocument(std::string bytes, TiXmlDocument* document) {
  const std::string text = PrepareXmlText(std::move(bytes));
  const Status checked = CheckXmlText(text, kMaxElementNesting);
  if (!checked.ok()) return checked;
  document->Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
  return Status::Ok();
}

std::size_t RootElementStream::EndOfOutline(const std::vector<Span>& spans) const {
  const std::size_t end = text_.size() - kXmlTextPadding;
  if (spans.empty() || spans.back().end != end) return end;
  // The text ends right after an element, where TinyXML finds its end at
  // once rather than after blanks, and reports it so. The outline then ends
  // before the elements that end the text, and before the blanks before
  // them, which TinyXML would skip.
  std::size_t first = spans.size() - 1;
  while (first > 0 && Rules::SkipWhiteSpace(text_.c_str() + spans[first - 1].end, encoding_) ==
                          text_.c_str() + spans[first].begin) {
    --first;
  }
  std::size_t cut = spans[first].begin;
  while (cut > 0) {
    if (Rules::IsWhiteSpace(text_[cut - 1])) {
      --cut;
    } else if (encoding_ == TIXML_ENCODING_UTF8 && cut >= 3 && IsSkippedMark(&text_[cut - 3])) {
      cut -= 3;
    } else {
      break;
    }
  }
  return cut;
}

Status RootElementStream::Parse(std::string bytes) {
  text_ = PrepareXmlText(std::move(bytes));
  if (parsing_ == Parsing::kAsFits && PassesCheckAtAGlance(text_)) {
    // One tree, which for a small file is small: the check and the parse
    // of each element on its own cost as much again as the parse itself.
    outline_.Parse(text_.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    return Status::Ok();
  }
  std::vector<TextSpan> spans;
  TinyXmlWalk walk(text_, kMaxElementNesting, &spans);
  const Status checked = walk.Run();
  if (!checked.ok()) {
    text_ = std::string();
    return checked;
  }
  encoding_ = walk.RootEncoding();
  // The outline is the text with each listed element put out of it, a blank
  // in its place (so that no two nodes around it run together) and its line
  // ends kept (so that every line after it is still counted right). A text
  // ends where the element after it begins; after a text an empty comment
  // takes the element's place, so that the text still ends there.
  std::string outline;
  std::size_t at = 0;
  const std::size_t end = EndOfOutline(spans);
  for (const TextSpan& span : spans) {
    if (span.begin >= end) break;
    outline.append(text_, at, span.begin - at);
    outline += span.afterText ? "<!---->" : " ";
    outline.append(static_cast<std::size_t>(std::count(text_.begin() + span.begin,
                                                        text_.begin() + span.end, '\n')),
                   '\n');
    at = span.end;
  }
  outline.append(text_, at, end - std::min(at, end));
  outline.append(kXmlTextPadding, '\0');
  outline_.Parse(outline.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
  spans_ = std::move(spans);
  return Status::Ok();
}

Status RootElementStream::ForEachElementInRoot(const Visit& visit) {
  for (const Span& span : spans_) {
    // The element alone is parsed as a document of its own, its end marked
    // for the time of the parse.
    const char after = text_[span.end];
    text_[span.end] = '\0';
    TiXmlDocument alone;
    alone.Parse(text_.c_str() + span.begin, nullptr, encoding_);
    text_[span.end] = after;
    const TiXmlElement* element = alone.RootElement();
    if (element == nullptr || alone.Error()) {
      return Status::Error("the element on line " + std::to_string(span.linesBefore + 1) +
                           " could not be read on its own (" +
                           (alone.Error() ? alone.ErrorDesc() : "no element") + ")");
    }
    const Status status = visit(*element, span.linesBefore);
    if (!status.ok()) return status;
  }
  const TiXmlElement* root = outline_.RootElement();
  for (const TiXmlElement* element = root != nullptr ? root->FirstChildElement() : nullptr;
       element != nullptr; element = element->NextSiblingElement()) {
    const Status status = visit(*element, 0);
    if (!status.ok()) return status;
  }
  return Status::Ok();
}

}  // namespace veld
