#include "formats/number_text.h"

namespace veld {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsSign(char c) { return c == '+' || c == '-'; }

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

}  // namespace veld
