// Opening a page image at the scale its view needs, while still learning the
// size of the whole image, which its regions are in.
#ifndef VELD_MODEL_PAGE_DECODE_H_
#define VELD_MODEL_PAGE_DECODE_H_

#include <string>

#include <opencv2/core.hpp>

#include "model/image_file.h"
#include "model/status.h"

namespace veld {

// A page image decoded at some scale, with the size of the whole image.
struct ScaledPage {
  cv::Mat pixels;  // 8-bit BGR at `scale`
  ImageScale scale = ImageScale::kWhole;
  cv::Size wholeSize;  // the image at full resolution, as a whole decode gives it
};

// Whether `decoded` is the size a decode at `scale` gives of an image of
// `wholeSize`: each side divided and rounded down (OpenCV's shrink) or up (a
// JPEG's reduced decode). Always the exact size at kWhole.
bool IsDecodeOfSize(cv::Size decoded, ImageScale scale, cv::Size wholeSize);

// Reads the file at `path` once and decodes it, as ReadImageFile does, at
// the smallest scale that still shows it at `shownAt` (ScaleForSize of the
// size its header states; whole for an empty `shownAt`) into *page, with the
// whole image's size: the size the header states (ReadStatedSize), turned
// when the decode shows the image turned (a JPEG's Exif orientation). When
// the header states no size, or the decode's size does not tell the whole
// size for certain (a nearly square image that may have been turned), the
// file is decoded whole instead and page->scale is kWhole: the whole size is
// never guessed. Fails as ReadImageFile does; *page is then untouched.
// `damage` as ReadImageFile's.
Status ReadPageScaled(const std::string& path, cv::Size shownAt, ScaledPage* page,
                      std::string* damage = nullptr);

}  // namespace veld

#endif  // VELD_MODEL_PAGE_DECODE_H_
