/*
 * Expands references in raw XML text and escapes plain values for writing. For reading,
 * DeclaredEntities first collects a document type's entities into a map, which
 * ExpandedAttributeValue then consults for each value. Character references inside a declaration
 * are resolved while the map is built, but entity references only when a value uses them, so the
 * order of declarations does not matter. What cannot be resolved is copied through as written
 * instead of being reported as an error.
 */
#include "formats/xml_references.h"

#include <set>

namespace veld {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Does not check `code`: callers pass only what CharacterOf accepted, which keeps surrogates out.
// U+00E9 takes the second branch and becomes the bytes 0xC3 0xA9.
void AppendUtf8(char32_t code, std::string* out) {
  if (code < 0x80) {
    *out += static_cast<char>(code);
  } else if (code < 0x800) {
    *out += static_cast<char>(0xC0 | (code >> 6));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out += static_cast<char>(0xE0 | (code >> 12));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (code >> 18));
    *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The character of the reference "&#...;" whose text between "&#" and ";" is
// `digits`; false when it is none XML allows.
bool CharacterOf(std::string_view digits, char32_t* code) {
  const bool hex = !digits.empty() && digits.front() == 'x';
  if (hex) digits.remove_prefix(1);
  // Eight hex digits just fill 32 bits and eight decimal ones stay below that, so `value` cannot
  // wrap round to an allowed character.
  if (digits.empty() || digits.size() > 8) return false;
  char32_t value = 0;
  for (const char c : digits) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return false;
    value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
  }
  const bool allowed = value == 0x9 || value == 0xA || value == 0xD ||
                       (value >= 0x20 && value <= 0xD7FF) || (value >= 0xE000 && value <= 0xFFFD) ||
                       (value >= 0x10000 && value <= 0x10FFFF);
  if (!allowed) return false;
  *code = value;
  return true;
}

// Asked before the declared entities, so a document that declares "lt" itself does not change what
// the reference gives.
const char* Predefined(std::string_view name) {
  if (name == "amp") return "&";
  if (name == "lt") return "<";
  if (name == "gt") return ">";
  if (name == "quot") return "\"";
  if (name == "apos") return "'";
  return nullptr;
}

// The literal of an entity declaration with its character references
// expanded; other references stay for their use.
std::string ReplacementText(std::string_view literal) {
  std::string text;
  for (std::size_t i = 0; i < literal.size(); ++i) {
    if (literal.compare(i, 2, "&#") == 0) {
      const std::size_t semicolon = literal.find(';', i);
      char32_t code = 0;
      if (semicolon != std::string_view::npos &&
          CharacterOf(literal.substr(i + 2, semicolon - i - 2), &code)) {
        AppendUtf8(code, &text);
        // The character just added is not scanned again: the literal "&#38;lt;" becomes "&lt;",
        // which turns into '<' only when the entity is used.
        i = semicolon;
        continue;
      }
    }
    text += literal[i];
  }
  return text;
}

// Expand and Reference call each other, one level deeper per nested entity, all appending to the
// same string. An instance serves one value, since `overflowed_` is never reset.
class Expander {
 public:
  Expander(const XmlEntities& entities, std::string* out) : entities_(entities), out_(out) {}

  void Expand(std::string_view raw) {
    for (std::size_t i = 0; i < raw.size(); ++i) {
      const char c = raw[i];
      // Only literal white space comes through here. A "&#10;" in the value is appended by
      // Reference and stays a line feed, while one in an entity's declaration is already a line
      // feed in the replacement text and becomes a space.
      if (c == '\r') {
        if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
        *out_ += ' ';
      } else if (c == '\n' || c == '\t') {
        *out_ += ' ';
      } else if (c == '&') {
        i = Reference(raw, i);
      } else {
        *out_ += c;
      }
    }
  }

 private:
  // Expands the reference at raw[at] ('&'); the position of its last byte.
  std::size_t Reference(std::string_view raw, std::size_t at) {
    const std::size_t semicolon = raw.find(';', at);
    if (semicolon == std::string_view::npos) {
      *out_ += '&';
      // Only the '&' is consumed, so Expand goes on with the byte after it as ordinary text.
      return at;
    }
    const std::string_view name = raw.substr(at + 1, semicolon - at - 1);
    const std::string_view written = raw.substr(at, semicolon - at + 1);
    char32_t code = 0;
    if (!name.empty() && name.front() == '#') {
      if (CharacterOf(name.substr(1), &code)) {
        AppendUtf8(code, out_);
      } else {
        *out_ += written;
      }
      return semicolon;
    }
    if (const char* predefined = Predefined(name)) {
      *out_ += predefined;
      return semicolon;
    }
    const auto entity = entities_.find(name);
    const std::string key(name);
    if (entity == entities_.end() || overflowed_ || open_.count(key) > 0) {
      *out_ += written;
      return semicolon;
    }
    // The length to return to if the expansion proves too long. With 1,048,570 bytes present, an
    // entity of 10 bytes passes the limit of 1,048,576, so its text is cut off again and the
    // reference itself is written.
    const std::size_t mark = out_->size();
    open_.insert(key);
    Expand(entity->second);
    // Closed again so that only nesting is refused: "&a;&a;" expands twice, but an "a" whose text
    // refers to "a" keeps the inner reference as written.
    open_.erase(key);
    if (out_->size() > kMaxExpandedValue) {
      // Once too long, no reference is tried again: each try could cost as
      // much.
      overflowed_ = true;
      out_->resize(mark);
      *out_ += written;
    }
    return semicolon;
  }

  const XmlEntities& entities_;
  std::string* out_;
  std::set<std::string> open_;  // the entities being expanded, against recursion
  bool overflowed_ = false;
};

}  // namespace

// A single forward scan that looks for entity declarations and passes over all else a byte at a
// time. Unterminated constructs end the scan, and the entities found until then are returned.
XmlEntities DeclaredEntities(std::string_view doctype) {
  XmlEntities entities;
  std::size_t at = 0;
  const auto skipBlanks = [&] {
    while (at < doctype.size() && IsBlank(doctype[at])) ++at;
  };
  while (at < doctype.size()) {
    const std::string_view rest = doctype.substr(at);
    // Comments, instructions and quoted literals are jumped whole, since an "<!ENTITY" inside them
    // declares nothing and a lone quote in a comment would pair with a later one.
    if (rest.substr(0, 4) == "<!--") {
      const std::size_t end = doctype.find("-->", at + 4);
      at = end == std::string_view::npos ? doctype.size() : end + 3;
    } else if (rest.substr(0, 2) == "<?") {
      const std::size_t end = doctype.find("?>", at + 2);
      at = end == std::string_view::npos ? doctype.size() : end + 2;
    } else if (rest.front() == '"' || rest.front() == '\'') {
      const std::size_t end = doctype.find(rest.front(), at + 1);
      at = end == std::string_view::npos ? doctype.size() : end + 1;
    } else if (rest.substr(0, 8) == "<!ENTITY" && rest.size() > 8 && IsBlank(rest[8])) {
      at += 8;
      skipBlanks();
      // `at` is already past the keyword, so the main loop moves on from the '%' and later jumps
      // the quoted literal like any other.
      if (at < doctype.size() && doctype[at] == '%') continue;  // a parameter entity
      const std::size_t nameBegin = at;
      while (at < doctype.size() && !IsBlank(doctype[at]) && doctype[at] != '"' &&
             doctype[at] != '\'' && doctype[at] != '>') {
        ++at;
      }
      const std::string name(doctype.substr(nameBegin, at - nameBegin));
      skipBlanks();
      // An external entity has SYSTEM or PUBLIC here instead of a quote; the main loop then steps
      // over its quoted identifiers.
      if (at >= doctype.size() || (doctype[at] != '"' && doctype[at] != '\'')) continue;
      const char quote = doctype[at];
      const std::size_t end = doctype.find(quote, at + 1);
      if (end == std::string_view::npos) break;
      if (!name.empty()) {
        // emplace leaves an existing entry alone, which makes the first declaration win.
        entities.emplace(name, ReplacementText(doctype.substr(at + 1, end - at - 1)));
      }
      at = end + 1;
    } else {
      ++at;
    }
  }
  return entities;
}

std::string ExpandedAttributeValue(std::string_view raw, const XmlEntities& entities) {
  std::string value;
  value.reserve(raw.size());
  Expander(entities, &value).Expand(raw);
  return value;
}

// One pass over the input, so the '&' of an added reference is not escaped again. '>' and the
// apostrophe stay literal, as both are allowed between double quotes.
std::string EscapedAttributeValue(std::string_view value) {
  std::string text;
  text.reserve(value.size());
  for (const char c : value) {
    switch (c) {
      case '&':
        text += "&amp;";
        break;
      case '<':
        text += "&lt;";
        break;
      case '"':
        text += "&quot;";
        break;
      case '\t':
        text += "&#9;";
        break;
      case '\n':
        text += "&#10;";
        break;
      case '\r':
        text += "&#13;";
        break;
      default:
        text += c;
    }
  }
  return text;
}

// '>' is escaped because "]]>" may not stand in character data. Quotes, tabs and line feeds keep
// their meaning there and stay literal: "a<b" and a CR become "a&lt;b&#13;".
std::string EscapedText(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '\r':
        escaped += "&#13;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

}  // namespace veld
