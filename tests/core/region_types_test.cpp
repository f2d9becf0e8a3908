#include "marking/region_types.h"

#include <gtest/gtest.h>

namespace veld {
namespace {

// The names that regions and annotation files carry, by type number; the
// dialog side of the table (ids, texts, keys) is tested through the real
// type dialog.
TEST(RegionTypeName, NamesEachNumberOfTheTable) {
  const char* const names[kRegionTypeCount] = {
      "paragraph",  "pageheader",   "title",   "subtitle", "pagefooter",  "footnote",
      "pagenumber", "textonmargin", "caption", "image",    "linedrawing", "graphic",
      "table",      "chart",        "maths",   "music",    "chem",
  };
  for (int number = 1; number <= kRegionTypeCount; ++number) {
    EXPECT_EQ(RegionTypeName(number), names[number - 1]) << number;
  }
}

TEST(RegionTypeName, NumbersOutsideTheTableAreUnknown) {
  for (int number : {-2, -1, 0, 18, 1003, 1004}) {
    EXPECT_EQ(RegionTypeName(number), "unknown") << number;
  }
}

}  // namespace
}  // namespace veld
