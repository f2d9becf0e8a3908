// The range of the coordinates the tool holds, in pixels of an image or of the
// canvas. Points come from the mouse (inside the canvas) and from annotation
// files, which may hold any number.
#ifndef VELD_MODEL_COORDINATE_RANGE_H_
#define VELD_MODEL_COORDINATE_RANGE_H_

#include <algorithm>
#include <cmath>

namespace veld {

// The largest distance from 0, in pixels, of a coordinate the tool takes: far
// beyond any page, and small enough that every later step on a point stays
// within 32 bits - the span of a bounding box (at most twice this), a label
// offset, the offset onto a tile of the canvas (at most its 600 x 800
// pixels). A file holding a coordinate beyond it is refused like one holding
// no number; a conversion whose result leaves it fails or, where it must give
// a point, stops at it.
inline constexpr int kMaxCoordinate = 100'000'000;

// `value` truncated toward zero into a coordinate, stopping at
// kMaxCoordinate either side of 0 (NaN, which no size gives, as 0): where a
// conversion must give a point.
inline int ClampedCoordinate(double value) {
  if (std::isnan(value)) return 0;
  const double limit = kMaxCoordinate;
  return static_cast<int>(std::clamp(std::trunc(value), -limit, limit));
}

}  // namespace veld

#endif  // VELD_MODEL_COORDINATE_RANGE_H_
