// Small image files made by a real encoder whose header was then changed to
// state another size, as a decompression bomb or a damaged file would: the
// tool must judge them by the header without decoding gigabytes.
#ifndef VELD_TESTS_SUPPORT_CRAFTED_IMAGES_H_
#define VELD_TESTS_SUPPORT_CRAFTED_IMAGES_H_

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <opencv2/imgcodecs.hpp>

#include "support/temp_dir.h"

namespace veld::testing {

inline std::string Encode(const std::string& extension, const cv::Mat& image,
                          const std::vector<int>& params = {}) {
  std::vector<unsigned char> bytes;
  if (!cv::imencode(extension, image, bytes, params)) throw std::runtime_error("cannot encode");
  return std::string(bytes.begin(), bytes.end());
}

inline void PutBig(std::string& bytes, size_t at, std::uint64_t value, int count) {
  for (int i = 0; i < count; ++i) bytes[at + i] = char(value >> (8 * (count - 1 - i)));
}

inline void PutLittle(std::string& bytes, size_t at, std::uint64_t value, int count) {
  for (int i = 0; i < count; ++i) bytes[at + i] = char(value >> (8 * i));
}

// The CRC of a PNG chunk (over its type and data).
inline std::uint32_t PngCrc(const std::string& bytes, size_t from, size_t count) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = from; i < from + count; ++i) {
    crc ^= static_cast<unsigned char>(bytes[i]);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

inline cv::Mat Small() { return MakePage(16, 16, cv::Scalar(0, 128, 0)); }

// A small, complete baseline JPEG whose frame header claims `width` x `height`.
inline std::string JpegClaiming(int width, int height) {
  std::string jpeg = Encode(".jpg", Small());
  const size_t frame = jpeg.find("\xFF\xC0");
  if (frame == std::string::npos) throw std::runtime_error("no baseline frame header");
  PutBig(jpeg, frame + 5, height, 2);
  PutBig(jpeg, frame + 7, width, 2);
  return jpeg;
}

// A small PNG whose IHDR claims `width` x `height`, its CRC made to match.
inline std::string PngClaiming(std::uint32_t width, std::uint32_t height) {
  std::string png = Encode(".png", Small());
  PutBig(png, 16, width, 4);
  PutBig(png, 20, height, 4);
  PutBig(png, 29, PngCrc(png, 12, 17), 4);
  return png;
}

// A small BMP (info header) claiming `width` x `height`; a negative height
// is a top-down file.
inline std::string BmpClaiming(std::int32_t width, std::int32_t height) {
  std::string bmp = Encode(".bmp", Small());
  PutLittle(bmp, 18, static_cast<std::uint32_t>(width), 4);
  PutLittle(bmp, 22, static_cast<std::uint32_t>(height), 4);
  return bmp;
}

// A small TIFF whose first directory claims `width` x `height` (at most
// 65535 each, which fits whichever of SHORT and LONG the encoder chose).
inline std::string TiffClaiming(std::uint32_t width, std::uint32_t height) {
  std::string tiff = Encode(".tiff", Small());
  if (tiff.compare(0, 4, std::string("II*\0", 4)) != 0) throw std::runtime_error("not II TIFF");
  auto u16 = [&](size_t at) {
    return unsigned(static_cast<unsigned char>(tiff[at])) |
           unsigned(static_cast<unsigned char>(tiff[at + 1])) << 8;
  };
  const size_t directory = u16(4) | size_t(u16(6)) << 16;
  const unsigned entries = u16(directory);
  for (unsigned i = 0; i < entries; ++i) {
    const size_t entry = directory + 2 + 12 * i;
    const unsigned tag = u16(entry);
    if (tag != 256 && tag != 257) continue;
    PutLittle(tiff, entry + 8, tag == 256 ? width : height, u16(entry + 2) == 3 ? 2 : 4);
  }
  return tiff;
}

// A small lossy (VP8) or lossless (VP8L) WebP claiming `width` x `height`,
// at most 16383 each, as the format allows.
inline std::string WebpClaiming(unsigned width, unsigned height, bool lossless) {
  std::string webp = Encode(".webp", Small(), {cv::IMWRITE_WEBP_QUALITY, lossless ? 101 : 90});
  if (webp.compare(12, 4, lossless ? "VP8L" : "VP8 ") != 0) {
    throw std::runtime_error("unexpected WebP chunk " + webp.substr(12, 4));
  }
  if (lossless) {
    std::uint32_t bits = static_cast<unsigned char>(webp[21]) |
                         static_cast<unsigned char>(webp[22]) << 8 |
                         static_cast<unsigned char>(webp[23]) << 16 |
                         std::uint32_t(static_cast<unsigned char>(webp[24])) << 24;
    bits = (bits & ~0x0FFFFFFFu) | (width - 1) | (height - 1) << 14;
    PutLittle(webp, 21, bits, 4);
  } else {
    PutLittle(webp, 26, width, 2);
    PutLittle(webp, 28, height, 2);
  }
  return webp;
}

// `jpeg` with an APP1 segment holding `payload` put in after its first
// segment (the JFIF segment of the JPEGs that OpenCV and libjpeg write).
inline std::string WithApp1(std::string jpeg, const std::string& payload) {
  const size_t length = payload.size() + 2;
  const std::string segment = std::string("\xFF\xE1", 2) + char(length >> 8) +
                              char(length & 0xFF) + payload;
  const size_t firstLength = (size_t(uint8_t(jpeg[4])) << 8) | uint8_t(jpeg[5]);
  jpeg.insert(2 + 2 + firstLength, segment);
  return jpeg;
}

// One entry of a TIFF directory: its tag, type (3 SHORT, 4 LONG, 2 ASCII),
// count and value, a SHORT held in the first two bytes of the field.
struct TiffEntry {
  std::uint16_t tag;
  std::uint16_t type;
  std::uint32_t count;
  std::uint32_t value;
};

// TIFF data as an Exif segment holds it: the byte order ("II" little-endian,
// "MM" big-endian, or any other two bytes, which readers take as they will),
// 42, the offset of the first directory, `padding` zero bytes before it, then
// the directory of `entries` with their number stated as `statedCount`
// (their real number when negative), and no next directory.
inline std::string TiffData(const std::string& order, const std::vector<TiffEntry>& entries,
                            size_t padding = 0, int statedCount = -1) {
  const bool little = order == "II";
  std::string tiff;
  auto put = [&](std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
      tiff += char(little ? value >> (8 * i) : value >> (8 * (count - 1 - i)));
    }
  };
  tiff += order;
  put(42, 2);
  put(static_cast<std::uint32_t>(8 + padding), 4);
  tiff += std::string(padding, '\0');
  put(statedCount < 0 ? static_cast<std::uint32_t>(entries.size()) : statedCount, 2);
  for (const TiffEntry& e : entries) {
    put(e.tag, 2);
    put(e.type, 2);
    put(e.count, 4);
    if (e.type == 3) {
      put(e.value, 2);
      put(0, 2);
    } else {
      put(e.value, 4);
    }
  }
  put(0, 4);
  return tiff;
}

// The payload of an Exif APP1 segment whose first directory holds only the
// orientation `orientation` as a SHORT.
inline std::string ExifOrientation(int orientation, const std::string& order = "II") {
  return std::string("Exif\0\0", 6) +
         TiffData(order, {{0x0112, 3, 1, static_cast<std::uint32_t>(orientation)}});
}

// `jpeg` with Exif data that says "turn 90 degrees clockwise to show"
// (orientation 6), put in as an APP1 segment after the JFIF segment.
inline std::string WithOrientation6(std::string jpeg) {
  return WithApp1(std::move(jpeg), ExifOrientation(6));
}

inline std::string JpegWithOrientation6(const cv::Mat& image) {
  return WithOrientation6(Encode(".jpg", image));
}

// A progressive JPEG of `image` whose scan data was overwritten in the middle
// (the markers kept), as a bad sector or a broken transfer leaves it: libjpeg
// decodes it with warnings.
inline std::string DamagedProgressiveJpeg(const cv::Mat& image) {
  std::string jpeg = Encode(".jpg", image, {cv::IMWRITE_JPEG_PROGRESSIVE, 1});
  // The second scan's data: after its start-of-scan header.
  size_t scan = jpeg.find("\xFF\xDA");
  scan = jpeg.find("\xFF\xDA", scan + 2);
  if (scan == std::string::npos) throw std::runtime_error("no second scan");
  const size_t data = scan + 2 + ((size_t(static_cast<unsigned char>(jpeg[scan + 2])) << 8) |
                                  static_cast<unsigned char>(jpeg[scan + 3]));
  for (size_t i = data + 10; i < data + 60 && i < jpeg.size(); ++i) {
    if (jpeg[i] == '\xFF' || jpeg[i - 1] == '\xFF') continue;  // markers and stuffing stay
    const char changed = char(0xA5 ^ (i * 37));
    jpeg[i] = changed == '\xFF' ? '\0' : changed;
  }
  return jpeg;
}

// `image` encoded by libjpeg directly, from pixels in `colours` (JCS_EXT_BGR
// for a CV_8UC3 image, JCS_GRAYSCALE, JCS_CMYK for a CV_8UC4 one), at quality
// 85 after libjpeg's defaults, with `adjust` applied last to the compressor:
// what OpenCV's encoder never writes (other colour spaces and sampling,
// arithmetic coding).
inline std::string LibjpegEncode(const cv::Mat& image, J_COLOR_SPACE colours,
                                 const std::function<void(jpeg_compress_struct&)>& adjust) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(image.cols);
  info.image_height = static_cast<JDIMENSION>(image.rows);
  info.input_components = image.channels();
  info.in_color_space = colours;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 85, TRUE);
  adjust(info);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<unsigned char*>(image.ptr(static_cast<int>(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<char*>(out), size);
  std::free(out);
  return bytes;
}

// A four-component JPEG of `image` (CV_8UC4, the four inks per pixel), as
// print workflows write them: stored as CMYK, or as YCCK when `ycck`; libjpeg
// adds the Adobe segment that tells which. OpenCV's encoder writes no such
// files, so libjpeg's is used directly.
inline std::string CmykJpeg(const cv::Mat& image, bool ycck) {
  return LibjpegEncode(image, JCS_CMYK, [ycck](jpeg_compress_struct& info) {
    jpeg_set_colorspace(&info, ycck ? JCS_YCCK : JCS_CMYK);
  });
}

}  // namespace veld::testing

#endif  // VELD_TESTS_SUPPORT_CRAFTED_IMAGES_H_
