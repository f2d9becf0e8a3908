// Reading a page image from disk, with a reason when it cannot be used.
#ifndef VELD_MODEL_IMAGE_FILE_H_
#define VELD_MODEL_IMAGE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <opencv2/core.hpp>

#include "model/image_header.h"
#include "model/status.h"

namespace veld {

// The largest image the tool opens: 200 million pixels. The largest real
// scans stay below it (an A0 sheet at 300 dpi is 9933 x 14043, about 140
// million), and the tool holds every open image whole, 3 bytes a pixel: 600 MB
// at the limit.
inline constexpr std::uint64_t kMaxImagePixels = 200'000'000;

// The largest image file the tool reads: 1 GB, room for an uncompressed image
// at kMaxImagePixels with up to 5 bytes a pixel. The file's bytes are held
// while they are decoded.
inline constexpr std::size_t kMaxImageFileBytes = 1'000'000'000;

// Ok for an image of `size` pixels that the tool opens (at most
// kMaxImagePixels); otherwise the reason, with the size ("the image is
// 32767 x 32767 pixels (1074 million), more than the 200 million pixels the
// tool opens").
Status CheckImagePixels(const StatedSize& size);

// Reads the file at `path` (native narrow encoding) through ReadFileBytes,
// with the limit kMaxImageFileBytes, and decodes it in colour, as 8-bit BGR.
// On success stores a non-empty CV_8UC3 image in *image. On failure leaves
// *image untouched and says why: the file is missing, is not a regular file
// (a folder, a pipe, a device), cannot be read, is larger than
// kMaxImageFileBytes, is empty, is a JPEG that ends early, is an image of more
// than kMaxImagePixels, there is not enough memory to decode it, or it is not
// an image that can be decoded.
// The pixel limit is checked before any pixel is allocated for the formats
// whose size ReadStatedSize reads from the header (JPEG, PNG, BMP, TIFF,
// WebP). Files of the other formats that the decoder knows (JPEG 2000, the
// PNM family, Sun raster, Radiance HDR, OpenEXR and what else this build of
// OpenCV reads) are decoded first and refused by their size afterwards; a
// decoder that runs out of memory on one of them is reported as such.
// JPEGs of one, three or four components (grey, colour, CMYK) are decoded by
// libjpeg-turbo directly; every other file, and a JPEG turned by Exif, by
// OpenCV's codecs, which are loaded the first time a file needs them (a
// failure to load them is the reason given). The pixels are OpenCV's in
// every case.
// The Exif orientation of a JPEG is applied, as OpenCV does and as image
// viewers show the page: the width and height are those of the turned image,
// and so are the pixels that regions are marked in.
// When `damage` is given it is set on success: to the decoder's report when
// it decoded through damaged data (libjpeg skips corrupt scan data of a JPEG
// and fills what it lost, so part of the page may look grey or smeared), as
// its first message with the number of all ("Corrupt JPEG data: bad Huffman
// code (3 warnings in all)"); to "" when the decoder reported nothing. Only
// JPEG's decoder reports such damage; the others fail on it instead.
Status ReadImageFile(const std::string& path, cv::Mat* image, std::string* damage = nullptr);

// True when `bytes` hold a JPEG whose segments run through to the
// end-of-image marker; false for a JPEG that was cut short. Data that is not
// a JPEG counts as complete (its decoder judges it).
bool JpegIsComplete(std::string_view bytes);

}  // namespace veld

#endif  // VELD_MODEL_IMAGE_FILE_H_
