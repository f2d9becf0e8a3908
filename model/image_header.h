// The pixel size that an encoded image states in its header, read without
// decoding any pixel data: so that an image too large to hold can be refused
// before a single pixel of it is allocated.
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

}  // namespace veld

#endif  // VELD_MODEL_IMAGE_HEADER_H_
