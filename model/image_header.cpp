#include "model/image_header.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace veld {

namespace {

std::uint64_t Byte(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]);
}
std::uint64_t Big16(std::string_view b, std::size_t at) { return Byte(b, at) << 8 | Byte(b, at + 1); }
std::uint64_t Big32(std::string_view b, std::size_t at) { return Big16(b, at) << 16 | Big16(b, at + 2); }
std::uint64_t Little16(std::string_view b, std::size_t at) { return Byte(b, at) | Byte(b, at + 1) << 8; }
std::uint64_t Little24(std::string_view b, std::size_t at) {
  return Little16(b, at) | Byte(b, at + 2) << 16;
}
std::uint64_t Little32(std::string_view b, std::size_t at) {
  return Little16(b, at) | Little16(b, at + 2) << 16;
}

bool StartsWith(std::string_view bytes, std::string_view magic) {
  return bytes.substr(0, magic.size()) == magic;
}

struct HeaderFailure {
  jpeg_error_mgr manager;
  std::jmp_buf back;
};

[[noreturn]] void LeaveHeader(j_common_ptr info) {
  std::longjmp(reinterpret_cast<HeaderFailure*>(info->err)->back, 1);
}

void Silent(j_common_ptr, int) {}

// The frame header as libjpeg reads it, so that the size checked is the size
// the decoder will allocate. `size` is the caller's: no local object of this
// frame changes between the setjmp and a longjmp back to it.
bool ReadJpegSize(std::string_view bytes, StatedSize* size) {
  jpeg_decompress_struct info;
  HeaderFailure failure;
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = LeaveHeader;
  failure.manager.emit_message = Silent;
  jpeg_create_decompress(&info);
  if (setjmp(failure.back) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  size->width = info.image_width;
  size->height = info.image_height;
  jpeg_destroy_decompress(&info);
  return true;
}

bool ReadPngSize(std::string_view bytes, StatedSize* size) {
  // Signature, then the IHDR chunk: length, type, width, height.
  if (bytes.size() < 24 || bytes.substr(12, 4) != "IHDR") return false;
  *size = {Big32(bytes, 16), Big32(bytes, 20)};
  return true;
}

bool ReadBmpSize(std::string_view bytes, StatedSize* size) {
  if (bytes.size() < 18) return false;
  const std::uint64_t header = Little32(bytes, 14);
  if (header == 12 && bytes.size() >= 22) {  // OS/2 core header: 16-bit sizes
    *size = {Little16(bytes, 18), Little16(bytes, 20)};
    return true;
  }
  if (header < 40 || bytes.size() < 26) return false;
  const auto width = static_cast<std::int32_t>(Little32(bytes, 18));
  const auto height = static_cast<std::int32_t>(Little32(bytes, 22));
  *size = {static_cast<std::uint64_t>(std::llabs(width)),
           static_cast<std::uint64_t>(std::llabs(height))};
  return true;
}

bool ReadTiffSize(std::string_view bytes, StatedSize* size) {
  if (bytes.size() < 8) return false;
  const bool little = bytes[0] == 'I';
  auto u16 = [&](std::size_t at) { return little ? Little16(bytes, at) : Big16(bytes, at); };
  auto u32 = [&](std::size_t at) { return little ? Little32(bytes, at) : Big32(bytes, at); };
  const std::uint64_t directory = u32(4);
  if (directory + 2 > bytes.size()) return false;
  const std::uint64_t entries = u16(directory);
  bool haveWidth = false, haveHeight = false;
  for (std::uint64_t i = 0; i < entries; ++i) {
    const std::uint64_t entry = directory + 2 + 12 * i;
    if (entry + 12 > bytes.size()) return false;
    const std::uint64_t tag = u16(entry), type = u16(entry + 2);
    if (tag != 256 && tag != 257) continue;
    // SHORT or LONG, one value, held in the entry itself.
    std::uint64_t value;
    if (type == 3) {
      value = u16(entry + 8);
    } else if (type == 4) {
      value = u32(entry + 8);
    } else {
      return false;
    }
    (tag == 256 ? size->width : size->height) = value;
    (tag == 256 ? haveWidth : haveHeight) = true;
  }
  return haveWidth && haveHeight;
}

bool ReadWebpSize(std::string_view bytes, StatedSize* size) {
  if (bytes.size() < 30) return false;
  const std::string_view chunk = bytes.substr(12, 4);
  if (chunk == "VP8X") {  // extended: the canvas size, each minus one, 24 bits
    *size = {Little24(bytes, 24) + 1, Little24(bytes, 27) + 1};
    return true;
  }
  if (chunk == "VP8 ") {  // lossy: frame tag, start code, then 14-bit sizes
    if (bytes.substr(23, 3) != "\x9D\x01\x2A") return false;
    *size = {Little16(bytes, 26) & 0x3FFF, Little16(bytes, 28) & 0x3FFF};
    return true;
  }
  if (chunk == "VP8L") {  // lossless: signature, then two 14-bit sizes minus one
    if (Byte(bytes, 20) != 0x2F) return false;
    const std::uint64_t bits = Little32(bytes, 21);
    *size = {(bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1};
    return true;
  }
  return false;
}

// The TIFF data of a JPEG's first APP1 segment as OpenCV's Exif reader reads
// it: little-endian only when it starts with "II"; big-endian otherwise, "MM"
// or anything else. A read past the end is what makes the reader stop.
class OpenCvTiffReader {
 public:
  explicit OpenCvTiffReader(std::string_view tiff)
      : tiff_(tiff), little_(tiff.size() >= 2 && tiff[0] == 'I' && tiff[1] == 'I') {}

  // False when the 16-bit value at `at` lies past the end.
  bool U16(std::uint64_t at, std::uint64_t* value) const {
    if (at + 1 >= tiff_.size()) return false;
    *value = little_ ? Little16(tiff_, at) : Big16(tiff_, at);
    return true;
  }
  bool U32(std::uint64_t at, std::uint64_t* value) const {
    if (at + 3 >= tiff_.size()) return false;
    *value = little_ ? Little32(tiff_, at) : Big32(tiff_, at);
    return true;
  }

 private:
  std::string_view tiff_;
  bool little_;
};

constexpr std::uint64_t kOrientationTag = 0x0112;
constexpr std::size_t kExifHeaderBytes = 6;  // "Exif\0\0", or whatever stands there
constexpr std::size_t kTiffEntryBytes = 12;

}  // namespace

bool JpegStaysUpright(std::string_view firstApp1) {
  // OpenCV parses only a segment longer than the six bytes it skips.
  if (firstApp1.size() <= kExifHeaderBytes) return true;
  const OpenCvTiffReader tiff(firstApp1.substr(kExifHeaderBytes));
  std::uint64_t mark = 0, directory = 0, entries = 0;
  if (!tiff.U16(2, &mark) || mark != 0x2A) return true;  // not TIFF to OpenCV
  if (!tiff.U32(4, &directory) || !tiff.U16(directory, &entries)) return true;
  // Every entry in turn, as OpenCV walks them. Its reading of some other tags
  // (strings, fractions) can fail and end the walk before an orientation
  // further on; this walk goes on past them, so an orientation it finds may
  // be one OpenCV never reaches: "may turn", the careful answer.
  for (std::uint64_t i = 0; i < entries; ++i) {
    const std::uint64_t entry = directory + 2 + kTiffEntryBytes * i;
    std::uint64_t tag = 0, value = 0;
    if (!tiff.U16(entry, &tag)) return true;  // the walk ends here, no orientation read
    if (tag != kOrientationTag) continue;
    // The first orientation entry is the one OpenCV keeps; one it cannot read
    // ends its walk with none.
    if (!tiff.U16(entry + 8, &value)) return true;
    return value < 2 || value > 8;
  }
  return true;
}

bool ReadStatedSize(std::string_view bytes, StatedSize* size) {
  StatedSize read;
  bool known = false;
  if (StartsWith(bytes, "\xFF\xD8")) {
    known = ReadJpegSize(bytes, &read);
  } else if (StartsWith(bytes, "\x89PNG\r\n\x1A\n")) {
    known = ReadPngSize(bytes, &read);
  } else if (StartsWith(bytes, "BM")) {
    known = ReadBmpSize(bytes, &read);
  } else if (StartsWith(bytes, std::string_view("II*\0", 4)) ||
             StartsWith(bytes, std::string_view("MM\0*", 4))) {
    known = ReadTiffSize(bytes, &read);
  } else if (bytes.size() >= 12 && StartsWith(bytes, "RIFF") && bytes.substr(8, 4) == "WEBP") {
    known = ReadWebpSize(bytes, &read);
  }
  if (known) *size = read;
  return known;
}

}  // namespace veld
