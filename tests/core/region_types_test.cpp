#include "marking/region_types.h"

#include <gtest/gtest.h>

namespace veld {
namespace {

TEST(RegionTypes, TheTableOfSeventeen) {
  const struct {
    int number;
    int radioId;
    const char* text;
    const char* name;
  } expected[] = {
      {1, 1004, "Paragraph", "paragraph"},      {2, 1005, "Page Header", "pageheader"},
      {3, 1006, "Title", "title"},              {4, 1007, "Sub-Title", "subtitle"},
      {5, 1008, "Page Footer", "pagefooter"},   {6, 1009, "Foot Note", "footnote"},
      {7, 1010, "Page Number", "pagenumber"},   {8, 1011, "Text on Margin", "textonmargin"},
      {9, 1012, "Caption", "caption"},          {10, 1013, "Image", "image"},
      {11, 1014, "Line Drawing", "linedrawing"}, {12, 1015, "Graphic", "graphic"},
      {13, 1016, "Table", "table"},             {14, 1017, "Chart", "chart"},
      {15, 1018, "Maths", "maths"},             {16, 1019, "Music", "music"},
      {17, 1020, "Chem", "chem"},
  };
  for (int i = 0; i < kRegionTypeCount; ++i) {
    EXPECT_EQ(kRegionTypes[i].number, expected[i].number);
    EXPECT_EQ(kRegionTypes[i].radioId, expected[i].radioId);
    EXPECT_STREQ(kRegionTypes[i].buttonText, expected[i].text);
    EXPECT_EQ(RegionTypeName(expected[i].number), expected[i].name);
  }
}

TEST(RegionTypes, NumbersOutsideTheTableAreUnknown) {
  for (int number : {-2, -1, 0, 18, 1003, 1004}) {
    EXPECT_EQ(RegionTypeName(number), "unknown") << number;
  }
}

}  // namespace
}  // namespace veld
