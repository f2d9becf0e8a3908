#include "model/decode_scale.h"

#include <gtest/gtest.h>

namespace veld {
namespace {

TEST(ScaleForSize, TheSmallestDecodeStillAsLargeAsNeeded) {
  const cv::Size a4(2480, 3508);  // an A4 page at 300 dpi
  const struct {
    cv::Size image;
    cv::Size needed;
    ImageScale expected;
  } cases[] = {
      // The canvas, one page in a cell of 600 x 800: 620 x 877 is enough.
      {a4, {600, 800}, ImageScale::kQuarter},
      // Four pages, cells of 300 x 400; forty, cells of 85 x 133.
      {a4, {300, 400}, ImageScale::kEighth},
      {a4, {85, 133}, ImageScale::kEighth},
      // Each side on its own: the height asks for more than the width.
      {a4, {300, 439}, ImageScale::kQuarter},
      {a4, {311, 400}, ImageScale::kQuarter},
      // Exactly a side divided, rounded down, is enough; one more is not.
      {a4, {310, 438}, ImageScale::kEighth},
      {a4, {620, 877}, ImageScale::kQuarter},
      {a4, {1240, 1754}, ImageScale::kHalf},
      {a4, {1241, 1754}, ImageScale::kWhole},
      // The page view zoomed in: the whole image.
      {a4, {2480, 3508}, ImageScale::kWhole},
      {a4, {5000, 7000}, ImageScale::kWhole},
      // Sides that do not divide: 1001 / 8 is 125 (JPEG's 126 is larger still).
      {{1001, 1001}, {125, 125}, ImageScale::kEighth},
      {{1001, 1001}, {126, 126}, ImageScale::kQuarter},
      // No decode is empty: a tiny image stays whole, nothing needed is 1 x 1.
      {{1, 1}, {0, 0}, ImageScale::kWhole},
      {{7, 7}, {0, 0}, ImageScale::kQuarter},
      {{8, 16}, {0, 0}, ImageScale::kEighth},
      {{3, 5}, {-5, 1}, ImageScale::kHalf},
      {{0, 0}, {0, 0}, ImageScale::kWhole},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScaleForSize(c.image, c.needed), c.expected)
        << c.image << " for " << c.needed;
  }
}

}  // namespace
}  // namespace veld
