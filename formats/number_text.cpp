/*
 * Turns the text of coordinates and image sizes into numbers. Both kinds of reader call
 * FindNumberStart first to step over blanks and one sign, then part ways: a coordinate is gathered
 * digit by digit and must fill its whole token, while a size goes through std::from_chars and may
 * have other text after it. The whole-number reader adds its own check on top of ParseImageSize.
 * Results are stored just before success is returned, so a failed call leaves the caller's value
 * alone.
 */
#include "formats/number_text.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "model/coordinate_range.h"
#include "model/quoted_text.h"

namespace veld {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsSign(char c) { return c == '+' || c == '-'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool FindNumberStart(std::string_view text, NumberStart* start) {
  std::size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && IsSign(text[at])) {
    negative = text[at] == '-';
    ++at;
    if (at < text.size() && IsSign(text[at])) return false;
  }
  *start = NumberStart{at, negative};
  return true;
}

Status ParseCoordinate(std::string_view token, int* value) {
  NumberStart start;
  const bool found = FindNumberStart(token, &start);
  std::size_t at = start.digits;
  // `found` is asked first because a refused start leaves `start` at its defaults, whose offset 0
  // then says nothing about the token.
  if (!found || at >= token.size() || !IsDigit(token[at])) {
    return Status::Error(QuoteForMessage(token) + " is not a number");
  }
  // Digits beyond the range are still read over, and only counted as too
  // many: a long run of them must not overflow.
  long long magnitude = 0;
  for (; at < token.size() && IsDigit(token[at]); ++at) {
    if (magnitude <= kMaxCoordinate) magnitude = magnitude * 10 + (token[at] - '0');
  }
  if (at < token.size() && token[at] == '.') {
    // The fraction is dropped before the sign is applied, which is what truncates toward zero:
    // "-3.5" gives the magnitude 3 and then -3.
    for (++at; at < token.size() && IsDigit(token[at]);) ++at;
  }
  const std::size_t numberEnd = at;
  while (at < token.size() && IsBlank(token[at])) ++at;
  if (at < token.size()) {
    std::string why = QuoteForMessage(token) + " is not a number: " +
                      QuoteForMessage(std::string_view(token).substr(0, numberEnd)) +
                      " is followed by " + DescribeCharacterAt(token, numberEnd);
    // In "2 3" the number ends at 1 and `at` is 2, so the blank and the "3" are both named; in
    // "12px" both are 2 and one is enough.
    if (numberEnd < at) why += " and then " + DescribeCharacterAt(token, at);
    return Status::Error(why);
  }
  if (magnitude > kMaxCoordinate) {
    return Status::Error(QuoteForMessage(token) + " is out of the range of coordinates (" +
                         std::to_string(-kMaxCoordinate) + " to " +
                         std::to_string(kMaxCoordinate) + ")");
  }
  *value = static_cast<int>(start.negative ? -magnitude : magnitude);
  return Status::Ok();
}

Status ParseImageSize(const std::string& text, double* size) {
  // Quoted only on failure: this runs for every point that is drawn.
  const auto fail = [&text](const char* why) {
    return Status::Error("the image size " + QuoteForMessage(text) + why);
  };
  NumberStart start;
  if (!FindNumberStart(text, &start)) return fail(" is not a number");
  double value = 0;
  const char* begin = text.data() + start.digits;
  // from_chars takes no leading "+", so it starts past the sign, which is applied to its result.
  const auto [rest, error] = std::from_chars(begin, text.data() + text.size(), value);
  if (start.negative) value = -value;
  if (error == std::errc::result_out_of_range) return fail(" is out of range");
  if (error != std::errc() || rest == begin) return fail(" is not a number");
  // from_chars also reads "inf" and "nan" without an error, so they are turned away here.
  if (!std::isfinite(value) || !(value > 0)) return fail(" is not a size greater than 0");
  *size = value;
  return Status::Ok();
}

Status ParseWholeImageSize(const std::string& text, long long* size) {
  double value = 0;
  const Status parsed = ParseImageSize(text, &value);
  if (!parsed.ok()) return parsed;
  // "1240.5" differs from its floor 1240 and is refused, "1754.0" passes; the upper bound also
  // keeps the cast below in range.
  if (value != std::floor(value) || value > 2147483647.0) {
    return Status::Error("the image size " + QuoteForMessage(text) + " is not a whole number");
  }
  *size = static_cast<long long>(value);
  return Status::Ok();
}

}  // namespace veld
