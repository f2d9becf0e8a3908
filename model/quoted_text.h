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

}  // namespace veld

#endif  // VELD_MODEL_QUOTED_TEXT_H_
