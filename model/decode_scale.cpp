/*
 * Picks the smallest sufficient decode for a needed size, and converts between scales and halving
 * levels.
 */
#include "model/decode_scale.h"

#include <algorithm>

namespace veld {

ImageScale ScaleForSize(cv::Size imageSize, cv::Size neededSize) {
  const int neededWidth = std::max(neededSize.width, 1);
  const int neededHeight = std::max(neededSize.height, 1);
  // From the smallest decode up: the first that is large enough.
  for (const ImageScale scale : {ImageScale::kEighth, ImageScale::kQuarter, ImageScale::kHalf}) {
    // The enumerator's value serves as the divisor. For 2480 x 3508 and a needed 600 x 800, an
    // eighth is only 310 wide, while a quarter, 620 x 877, is enough.
    const int divisor = static_cast<int>(scale);
    if (imageSize.width / divisor >= neededWidth && imageSize.height / divisor >= neededHeight) {
      return scale;
    }
  }
  return ImageScale::kWhole;
}

int LevelOfScale(ImageScale scale) {
  switch (scale) {
    case ImageScale::kWhole: return 0;
    case ImageScale::kHalf: return 1;
    case ImageScale::kQuarter: return 2;
    case ImageScale::kEighth: return 3;
  }
  return 0;
}

ImageScale ScaleOfLevel(int level) {
  // Negative levels count as whole, so callers may subtract levels without clamping first.
  if (level <= 0) return ImageScale::kWhole;
  if (level == 1) return ImageScale::kHalf;
  if (level == 2) return ImageScale::kQuarter;
  return ImageScale::kEighth;
}

}  // namespace veld
