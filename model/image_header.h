// What an encoded image states in its header, read without decoding any
// pixel data: its pixel size, so that an image too large to hold can be
// refused before a single pixel of it is allocated; and for a JPEG, whether
// OpenCV turns it by its Exif orientation.
#ifndef VELD_MODEL_IMAGE_HEADER_H_
#define VELD_MODEL_IMAGE_HEADER_H_

#include <cstdint>
#include <string_view>

namespace veld {

// Width and height in pixels, as a header states them (a header can state
// more than an int holds).
struct StatedSize {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};

// Reads the size from the header of `bytes`, a whole file, for these formats:
// JPEG (through libjpeg's own header reader, the frame header that the
// decoder uses), PNG (IHDR), BMP (the core and the info headers; a negative
// height, as top-down files have, counts by its magnitude), TIFF (the width
// and length of the first directory, which is the page the decoder reads;
// classic TIFF, not BigTIFF) and WebP (VP8, VP8L and VP8X). Returns false for
// every other format and for a header of these that cannot be read (too
// short, or libjpeg refuses it); the decoder judges those files.
bool ReadStatedSize(std::string_view bytes, StatedSize* size);

// Whether OpenCV's JPEG decoder (cv::imread, cv::imdecode) leaves a JPEG's
// pixels as decoded, given `firstApp1`: the data of the JPEG's first APP1
// segment (after its length field, as libjpeg saves it), or empty when the
// JPEG has none. OpenCV reads the orientation from that first APP1 segment
// whatever it holds (Exif, XMP or anything else; a later Exif segment is
// never looked at), takes its bytes after the sixth as TIFF data without
// checking for "Exif\0\0", reads the first entry of tag 0x0112 in the first
// directory as a 16-bit value whatever its type, and turns or mirrors the
// picture for the values 2 to 8. True when it certainly does not: no such
// segment, data that is not TIFF to OpenCV, no orientation entry, or a value
// outside 2 to 8. False when it may: OpenCV stops at the first entry it cannot
// read, which can keep it from an orientation found here further on, and so
// false is then the careful answer.
bool JpegStaysUpright(std::string_view firstApp1);

}  // namespace veld

#endif  // VELD_MODEL_IMAGE_HEADER_H_
