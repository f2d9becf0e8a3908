// Where a number begins in a text of an annotation file. Coordinates and image
// sizes are read by this one rule for blanks and signs, and each then reads
// its own kind of digits.
#ifndef VELD_FORMATS_NUMBER_TEXT_H_
#define VELD_FORMATS_NUMBER_TEXT_H_

#include <cstddef>
#include <string_view>

namespace veld {

struct NumberStart {
  std::size_t digits = 0;  // offset of what follows the blanks and the sign
  bool negative = false;   // the sign was "-"
};

// Skips the leading blanks of `text` (space, tab, line feed, carriage return,
// vertical tab and form feed, whatever the user's locale) and one optional
// "+" or "-". False when a second sign follows, where no number can begin
// ("+-5", "--5"); what follows is not looked at otherwise, so "- 5" and "+x"
// give a start whose digits the caller does not find.
bool FindNumberStart(std::string_view text, NumberStart* start);

}  // namespace veld

#endif  // VELD_FORMATS_NUMBER_TEXT_H_
