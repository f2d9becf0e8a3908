// Which reduced decode of a page image is enough for what it is shown at.
#ifndef VELD_MODEL_DECODE_SCALE_H_
#define VELD_MODEL_DECODE_SCALE_H_

#include <opencv2/core.hpp>

#include "model/image_file.h"

namespace veld {

// The smallest decode of an image of `imageSize` pixels (its whole size, as
// the page holds it) whose size is still at least `neededSize` in both
// dimensions: kEighth, kQuarter or kHalf when each side divided by 8, 4 or 2
// is still that large, otherwise kWhole. A side divided is taken rounded
// down, as OpenCV shrinks every format but JPEG (a JPEG's reduced decode is
// rounded up, so it is never smaller). A needed side of 0 or less counts as
// 1, so that no decode chosen is empty; an image smaller than `neededSize`
// is decoded whole. So a canvas cell of 600 x 800 or smaller takes a reduced
// decode of an A4 page at 300 dpi (2480 x 3508), and the page view zoomed in
// to more than half the image takes it whole. Never fails.
ImageScale ScaleForSize(cv::Size imageSize, cv::Size neededSize);

// A scale as the times its sides are halved (kWhole 0 ... kEighth 3), and
// back; a level above 3 is kEighth, the coarsest decode there is.
int LevelOfScale(ImageScale scale);
ImageScale ScaleOfLevel(int level);

}  // namespace veld

#endif  // VELD_MODEL_DECODE_SCALE_H_
