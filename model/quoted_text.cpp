#include "model/quoted_text.h"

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
  if (length == 1 || at + length > text.size()) return 1;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 1;
  }
  return length;
}

}  // namespace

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
