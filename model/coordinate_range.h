// The range of the coordinates the tool holds, in pixels of an image or of the
// canvas. Points come from the mouse (inside the canvas) and from annotation
// files, which may hold any number.
#ifndef VELD_MODEL_COORDINATE_RANGE_H_
#define VELD_MODEL_COORDINATE_RANGE_H_

namespace veld {

// The largest distance from 0, in pixels, of a coordinate the tool takes: far
// beyond any page, and small enough that every later step on a point stays
// within 32 bits - the span of a bounding box (at most twice this), a label
// offset, the offset onto a tile of the canvas (at most its 600 x 800
// pixels). A file holding a coordinate beyond it is refused like one holding
// no number; a conversion whose result leaves it fails or, where it must give
// a point, stops at it.
inline constexpr int kMaxCoordinate = 100'000'000;

}  // namespace veld

#endif  // VELD_MODEL_COORDINATE_RANGE_H_
