/*
 * Checks UTF-8 by the ranges that each lead byte allows for the bytes after it, and decodes it.
 * FirstInvalidUtf8 steps from sequence to sequence by the length Utf8SequenceLength gives.
 * Utf8CodePoint checks nothing itself, so its length must come from there and not be 0.
 */
#include "model/utf8_text.h"

namespace veld {

namespace {

bool InRange(std::string_view text, std::size_t at, unsigned char low, unsigned char high) {
  // A sequence cut off by the end of the text fails here.
  if (at >= text.size()) return false;
  const auto byte = static_cast<unsigned char>(text[at]);
  return byte >= low && byte <= high;
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view text) {
  if (text.empty()) return 0;
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return InRange(text, 1, 0x80, 0xBF) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    // E0 80 to E0 9F would be overlong; ED A0 and up would be surrogates.
    const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
    return InRange(text, 1, low, high) && InRange(text, 2, 0x80, 0xBF) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
    return InRange(text, 1, low, high) && InRange(text, 2, 0x80, 0xBF) &&
                   InRange(text, 3, 0x80, 0xBF)
               ? 4
               : 0;
  }
  return 0;
}

char32_t Utf8CodePoint(std::string_view text, std::size_t length) {
  // The lead byte's bits below its length marker, then six bits of each
  // continuation byte.
  static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t code = static_cast<unsigned char>(text[0]) & kLeadBits[length];
  for (std::size_t i = 1; i < length; ++i) {
    // For C3 A9: 0x03 shifted to 0xC0, then 0x29 added, gives 0xE9.
    code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
  }
  return code;
}

std::size_t FirstInvalidUtf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t length = Utf8SequenceLength(text.substr(at));
    if (length == 0) return at;
    at += length;
  }
  return at;
}

}  // namespace veld
