// Well-formed UTF-8: the one rule by which a reader tells text it may hand
// on from bytes it may not, and a writer refuses a value that would make its
// file ill-formed (XML and JSON hold Unicode text only).
#ifndef VELD_MODEL_UTF8_TEXT_H_
#define VELD_MODEL_UTF8_TEXT_H_

#include <cstddef>
#include <string_view>

namespace veld {

// The length of the well-formed UTF-8 sequence at the start of `text`; 0 when
// none starts there (an empty text, a stray continuation byte, a lead byte
// without its continuations, an overlong form, a surrogate, a value above
// U+10FFFF).
std::size_t Utf8SequenceLength(std::string_view text);

// The offset of the first byte of `text` that is not part of a well-formed
// UTF-8 sequence; text.size() when all of it is well-formed.
std::size_t FirstInvalidUtf8(std::string_view text);

// The code point of the well-formed UTF-8 sequence of `length` bytes (as
// Utf8SequenceLength gave it, 1 to 4) at the start of `text`.
char32_t Utf8CodePoint(std::string_view text, std::size_t length);

// Whether all of `text` is well-formed UTF-8.
inline bool IsUtf8(std::string_view text) { return FirstInvalidUtf8(text) == text.size(); }

}  // namespace veld

#endif  // VELD_MODEL_UTF8_TEXT_H_
