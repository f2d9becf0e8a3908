/*
 * Puts text from a file into words for a message, either as one named character or as a shortened
 * quotation. Both work on UTF-8 bytes and have an answer for bytes that are not well-formed, so
 * broken input still yields a message.
 */
#include "model/quoted_text.h"

#include <cstdio>

#include "model/utf8_text.h"

namespace veld {

namespace {

// Length of the UTF-8 character that starts at `at`: 1 for ASCII and for any
// byte that does not start a well-formed sequence.
std::size_t CharacterLength(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4
                             : lead >= 0xE0               ? 3
                             : lead >= 0xC2 && lead < 0xE0 ? 2
                                                          : 1;
  // A sequence cut off by the end of the text counts byte by byte, as a lone 0xC3 at the end does.
  if (length == 1 || at + length > text.size()) return 1;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 1;
  }
  return length;
}

// Pads to at least four digits: 0x1 gives "U+0001", while 0x1F600 keeps its five.
std::string CodePointName(char32_t code) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
  return name;
}

}  // namespace

std::string DescribeCharacterAt(std::string_view text, std::size_t at) {
  // `at` must lie before the end, since the byte branch below reads rest[0].
  const std::string_view rest = text.substr(at);
  const std::size_t length = Utf8SequenceLength(rest);
  if (length == 0) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(rest[0]));
    return std::string("the byte ") + byte + ", which is not UTF-8";
  }
  const char32_t code = Utf8CodePoint(rest, length);
  switch (code) {
    case ' ': return "a space";
    case '\t': return "a tab";
    case '\n': return "a line feed";
    case '\r': return "a carriage return";
    case '\v': return "a vertical tab";
    case '\f': return "a form feed";
    case 0: return "a zero byte";
    case 0xA0: return "a no-break space (U+00A0)";
    default: break;
  }
  // The controls with a name of their own have returned from the switch already.
  if (code < 0x20 || (code >= 0x7F && code < 0xA0)) {
    return "the control character " + CodePointName(code);
  }
  // Unicode's noncharacters, which no text is meant to show.
  if ((code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE) {
    return "the noncharacter " + CodePointName(code);
  }
  if (code < 0x7F) return "\"" + std::string(rest.substr(0, 1)) + "\"";
  return "\"" + std::string(rest.substr(0, length)) + "\" (" + CodePointName(code) + ")";
}

std::string QuoteForMessage(std::string_view text) {
  std::string quoted = "\"";
  std::size_t at = 0;
  std::size_t characters = 0;
  bool cut = false;
  while (at < text.size()) {
    if (text[at] == '\n' || text[at] == '\r') {
      cut = true;
      break;
    }
    // Tested only while text remains, so exactly 60 characters are quoted without an ellipsis and
    // a 61st brings it.
    if (characters == kMaxQuotedCharacters) {
      cut = true;
      break;
    }
    const std::size_t length = CharacterLength(text, at);
    quoted.append(text.substr(at, length));
    at += length;
    ++characters;
  }
  if (cut) quoted += "\u2026";  // an ellipsis
  return quoted + "\"";
}

}  // namespace veld
