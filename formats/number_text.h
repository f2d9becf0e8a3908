// Where a number begins in a text of an annotation file. Coordinates and image
// sizes are read by this one rule for blanks and signs, and each then reads
// its own kind of digits.
#ifndef VELD_FORMATS_NUMBER_TEXT_H_
#define VELD_FORMATS_NUMBER_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "model/status.h"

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

// A coordinate as all three formats hold it (the own dialect in its lists,
// the polygon dialect in its elements, page-content files in their points):
// leading blanks and an optional "+" or "-" (FindNumberStart), decimal
// digits, an optional fraction ("." and any digits, which the pixel
// truncates toward zero: "12.75" is 12, "-3.5" is -3, "7." is 7), and
// trailing blanks - nothing else. Files that programs wrote hold integers;
// hand-edited and converted ones hold fractions and blanks, and a box of the
// polygon dialect's real files fractions of pixels ("1671.75"). Whatever
// else the token holds would make its number a different one, so it is
// refused rather than read up to it: an exponent ("1e9"), a hex prefix
// ("0x10"), a unit ("12px"), a second number after a blank or another
// character ("2 3", "2\t3", "2" and a no-break space and "3", "2,3"). Fails,
// quoting the token and saying what follows its number, and also when there
// is no digit or the value lies farther than kMaxCoordinate from 0.
// Independent of the locale. On failure `*value` is left as it was.
Status ParseCoordinate(std::string_view token, int* value);

// A size text of an annotation as a number: leading blanks and an optional
// sign (FindNumberStart), then digits, a decimal point and an exponent are
// read, whatever follows is ignored ("1754.0" is 1754, "1240.5" is 1240.5).
// Independent of the locale. Fails, quoting the text, when it holds no
// number, or a value that is not finite or not greater than 0 (a size of 0
// would leave no way back to cell pixels).
Status ParseImageSize(const std::string& text, double* size);

// A size text as ParseImageSize reads it that must also be a whole number of
// pixels within the range of int, as written files state sizes. Fails,
// quoting the text, where ParseImageSize fails or the value is not whole.
Status ParseWholeImageSize(const std::string& text, long long* size);

}  // namespace veld

#endif  // VELD_FORMATS_NUMBER_TEXT_H_
