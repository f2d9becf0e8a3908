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

// The scale an image is decoded at: each side divided by 1, 2, 4 or 8.
// OpenCV's reduced reading modes (cv::IMREAD_REDUCED_COLOR_2, _4 and _8)
// decode at the same scales, and the pixels of a reduced decode are theirs.
enum class ImageScale { kWhole = 1, kHalf = 2, kQuarter = 4, kEighth = 8 };

// OpenCV's reading mode for a colour decode at `scale`: IMREAD_COLOR, or
// IMREAD_REDUCED_COLOR_2/4/8. The pixels of a decode at `scale` are those.
int ImreadFlags(ImageScale scale);

// Decodes `bytes`, the whole of an image file, in colour as 8-bit BGR at
// `scale`, with exactly the pixels that cv::imread gives for a file of these
// bytes: with cv::IMREAD_COLOR at kWhole, cv::IMREAD_REDUCED_COLOR_2, _4 or _8
// otherwise. So a JPEG at a reduced scale is decoded by libjpeg to each side
// divided and rounded up, any other format whole and then shrunk by OpenCV
// to each side divided and rounded down; a JPEG's Exif orientation is applied
// after, as OpenCV applies it (see JpegStaysUpright), as image viewers show
// the page: the width and height are those of the turned image, and so are
// the pixels that regions are marked in.
// On success stores a non-empty CV_8UC3 image in *image. On failure leaves
// *image untouched and says why: the bytes are empty, are a JPEG that ends
// early (cut short before its end marker, or whose data libjpeg runs out of
// before the image is whole: cv::imread would show such a page grey or
// smeared at its foot), are an image of more than kMaxImagePixels, there is
// not enough memory to decode them, or they are not an image that can be
// decoded (cv::imread gives no image either).
// The pixel limit holds for the whole image whatever the scale. It is checked
// before any pixel is allocated for the formats whose size ReadStatedSize
// reads from the header (JPEG, PNG, BMP, TIFF, WebP). Files of the other
// formats that the decoder knows (JPEG 2000, the PNM family, Sun raster,
// Radiance HDR, OpenEXR and what else this build of OpenCV reads) are decoded
// first and refused by their decoded size afterwards (at a reduced scale, that
// size times the scale); a decoder that runs out of memory on one of them is
// reported as such.
// JPEGs of one, three or four components (grey, colour, CMYK) that OpenCV
// leaves upright are decoded by libjpeg-turbo directly; every other file, and
// a JPEG that OpenCV turns, by OpenCV's codecs, which are loaded the first time
// a file needs them (a failure to load them is the reason given). The pixels
// are OpenCV's in every case.
// When `damage` is given it is set on success: to the decoder's report when
// it decoded through damaged data (libjpeg skips corrupt scan data of a JPEG
// and fills what it lost, so part of the page may look grey or smeared), as
// its first message with the number of all ("Corrupt JPEG data: bad Huffman
// code (3 warnings in all)"); to "" when the decoder reported nothing. Only
// JPEG's decoder reports such damage; the others fail on it instead.
Status DecodeImage(std::string_view bytes, ImageScale scale, cv::Mat* image,
                   std::string* damage = nullptr);

// Reads the file at `path` (native narrow encoding) through ReadFileBytes,
// with the limit kMaxImageFileBytes, and decodes its bytes with DecodeImage
// at `scale`. Fails as DecodeImage does, or because the file is missing, is
// not a regular file (a folder, a pipe, a device), cannot be read, or is
// larger than kMaxImageFileBytes; *image is then untouched.
Status ReadImageFile(const std::string& path, cv::Mat* image, std::string* damage = nullptr,
                     ImageScale scale = ImageScale::kWhole);

// True when `bytes` hold a JPEG whose segments, found as libjpeg finds them
// (stray bytes between them skipped), run through to the end-of-image marker;
// false for a JPEG that was cut short. Data that OpenCV does not take for a
// JPEG counts as complete (its decoder judges it). A quick walk of the
// markers before anything is decoded: libjpeg can still run out of data in a
// file that passes (a cut hidden behind a misplaced marker), which only a
// decode finds.
bool JpegIsComplete(std::string_view bytes);

}  // namespace veld

#endif  // VELD_MODEL_IMAGE_FILE_H_
