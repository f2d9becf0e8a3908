// A second reading of a coordinate the reader accepted, by the C library's
// strtod instead of the reader's own walk, for the fuzzers: a number that
// was cut short (read up to an exponent, a hex prefix, a unit, a second
// number) shows as text strtod reads on, or as another value.
#ifndef VELD_FUZZ_COORDINATE_ORACLE_H_
#define VELD_FUZZ_COORDINATE_ORACLE_H_

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace veld::fuzzing {

// Whether `token`, which the reader read as `value`, is read whole: strtod
// takes all of it but blanks at its end, and its number is `value` within
// the pixel that a fraction is truncated to (strtod rounds long fractions,
// "1.9999999999999999999" to 2). Aborts when it is not.
inline void ExpectReadWhole(const std::string& token, int value) {
  const char* begin = token.c_str();
  char* end = nullptr;
  const double number = std::strtod(begin, &end);
  if (end == begin) std::abort();
  while (*end != '\0' && std::strchr(" \t\n\r\v\f", *end) != nullptr) ++end;
  if (end != begin + token.size()) std::abort();
  if (!(std::fabs(number - value) <= 1.0)) std::abort();
  if (number != 0 && value != 0 && (number > 0) != (value > 0)) std::abort();
}

}  // namespace veld::fuzzing

#endif  // VELD_FUZZ_COORDINATE_ORACLE_H_
