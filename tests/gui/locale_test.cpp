// Decimal text must read and print the same under every user locale, also
// after QApplication has taken the locale from the environment.
#include <langinfo.h>
#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace {

// Whether the environment asks for a locale whose decimal separator is a comma.
bool EnvironmentHasCommaLocale() {
  const char* name = std::getenv("LC_ALL");
  if (name == nullptr) return false;
  locale_t locale = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return false;
  const bool comma = std::strcmp(nl_langinfo_l(RADIXCHAR, locale), ",") == 0;
  freelocale(locale);
  return comma;
}

TEST(Locale, NumbersUseADecimalPointUnderACommaLocale) {
  if (!EnvironmentHasCommaLocale()) {
    if (std::getenv("VELD_REQUIRE_COMMA_LOCALE") != nullptr) {
      FAIL() << "LC_ALL=" << (std::getenv("LC_ALL") ? std::getenv("LC_ALL") : "")
             << " is not an installed comma locale";
    }
    GTEST_SKIP() << "runs under a comma locale only (see the locale test in ctest)";
  }
  EXPECT_STREQ(localeconv()->decimal_point, ".");
  EXPECT_EQ(std::strtod("12.75", nullptr), 12.75);
  char printed[16];
  std::snprintf(printed, sizeof printed, "%g", 1.5);
  EXPECT_STREQ(printed, "1.5");
}

}  // namespace
