#include "model/region_types.h"

#include <gtest/gtest.h>

#include <cctype>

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

// The dialog places each type in a cell of its own, and the rows group the
// types by class: text in the first three, images in the fourth, the rest in
// the last two.
TEST(RegionTypeTable, PlacesEachTypeInACellOfItsClassRows) {
  bool taken[6][3] = {};
  for (const RegionTypeEntry& type : kRegionTypes) {
    ASSERT_TRUE(type.column >= 0 && type.column < 3 && type.row >= 0 && type.row < 6)
        << type.typeName;
    EXPECT_FALSE(taken[type.row][type.column]) << type.typeName;
    taken[type.row][type.column] = true;
    const std::string regionClass = type.regionClass;
    const std::string expected = type.row < 3 ? "textRegion" : type.row == 3 ? "imageRegion"
                                                                            : "otherRegion";
    EXPECT_EQ(regionClass, expected) << type.typeName;
    // The key letter is one of the text's, so the dialog can mark it.
    EXPECT_NE(std::string(type.buttonText).find(type.accessKey), std::string::npos)
        << type.typeName;
  }
}

TEST(RegionClassOf, ClassesTheTypesAndTheKindsFilesBring) {
  const struct {
    const char* typeName;
    const char* regionClass;
  } cases[] = {
      {"paragraph", "textRegion"}, {"caption", "textRegion"},  {"graphic", "imageRegion"},
      {"chem", "otherRegion"},     {"separator", "otherRegion"}, {"noise", "unknown"},
      {"unknown", "unknown"},      {"", "unknown"},            {"Paragraph", "unknown"},
      {"paragraph ", "unknown"},   {"heading", "unknown"},
  };
  for (const auto& c : cases) EXPECT_EQ(RegionClassOf(c.typeName), c.regionClass) << c.typeName;
}

}  // namespace
}  // namespace veld

namespace veld {
namespace {

// Each type's access key, in either case, names that type; other letters none.
TEST(RegionTypeOfKey, FindsEachTypeByTheLetterOfItsButton) {
  for (const RegionTypeEntry& entry : kRegionTypes) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(entry.accessKey)));
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(entry.accessKey)));
    EXPECT_EQ(RegionTypeOfKey(upper), entry.number) << entry.buttonText;
    EXPECT_EQ(RegionTypeOfKey(lower), entry.number) << entry.buttonText;
  }
  EXPECT_EQ(RegionTypeOfKey('p'), 1);
  EXPECT_EQ(RegionTypeOfKey('A'), 13);
  for (char none : {'d', 'j', 'k', 'o', 'q', 'v', 'w', 'y', 'z', '1', ' '}) {
    EXPECT_EQ(RegionTypeOfKey(none), -1) << none;
  }
}

}  // namespace
}  // namespace veld
