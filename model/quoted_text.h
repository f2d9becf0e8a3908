// Text taken from a file, quoted in a message to the user. A file can hold a
// name or a number of ten million characters, or many lines; a message box
// that showed all of it would freeze the tool and say nothing useful.
#ifndef VELD_MODEL_QUOTED_TEXT_H_
#define VELD_MODEL_QUOTED_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace veld {

// How many characters of a text a message quotes at most.
inline constexpr std::size_t kMaxQuotedCharacters = 60;

// `text` in double quotes, cut at its first line end and after
// kMaxQuotedCharacters characters, with an ellipsis where it was cut. Characters
// are counted as UTF-8, and a cut never splits one; other bytes count one each.
std::string QuoteForMessage(std::string_view text);

// The character of `text` that starts at `at` (before its end), in words for
// a message: a printable ASCII character quoted ("e" in quotes), a blank or
// the zero byte by its name ("a tab", "a line feed", "a no-break space
// (U+00A0)"), another control character or a noncharacter by its code point
// ("the control character U+0001", "the noncharacter U+FFFE"), any other
// character quoted with its code point, and a
// byte that starts no well-formed UTF-8 sequence as that byte ("the byte
// 0xFF, which is not UTF-8").
std::string DescribeCharacterAt(std::string_view text, std::size_t at);

}  // namespace veld

#endif  // VELD_MODEL_QUOTED_TEXT_H_
