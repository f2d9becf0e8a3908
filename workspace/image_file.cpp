#include "workspace/image_file.h"

#include <sys/stat.h>

#include <csetjmp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include <opencv2/imgcodecs.hpp>

namespace veld {

namespace {

Status ReadWholeFile(const std::string& path, std::vector<unsigned char>* bytes) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return Status::Error("the file does not exist");
    return Status::Error(std::strerror(errno));
  }
  if (S_ISDIR(info.st_mode)) return Status::Error("it is a folder, not a file");
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    // The file may have gone between the stat and the open.
    return Status::Error(std::strerror(errno));
  }
  bytes->clear();
  unsigned char buffer[1 << 16];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    bytes->insert(bytes->end(), buffer, buffer + got);
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return Status::Error("the file could not be read to its end");
  if (bytes->empty()) return Status::Error("the file is empty");
  return Status::Ok();
}

// Whether the Exif data of an APP1 segment (after "Exif\0\0") leaves the
// picture upright: no orientation tag in its first directory, or the value 1.
// Anything that cannot be read counts as "turned", so that the caller takes
// the general decoder, which applies the orientation.
bool ExifKeepsUpright(const unsigned char* tiff, size_t size) {
  if (size < 8) return false;
  const bool little = tiff[0] == 'I' && tiff[1] == 'I';
  if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return false;
  auto u16 = [&](size_t at) {
    return little ? unsigned(tiff[at]) | unsigned(tiff[at + 1]) << 8
                  : unsigned(tiff[at]) << 8 | unsigned(tiff[at + 1]);
  };
  auto u32 = [&](size_t at) {
    return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
  };
  const size_t directory = u32(4);
  if (directory + 2 > size) return false;
  const unsigned entries = u16(directory);
  for (unsigned i = 0; i < entries; ++i) {
    const size_t entry = directory + 2 + 12 * size_t(i);
    if (entry + 12 > size) return false;
    if (u16(entry) == 0x0112) return u16(entry + 2) == 3 && u16(entry + 8) == 1;
  }
  return true;
}

struct JpegFailure {
  jpeg_error_mgr manager;
  std::jmp_buf back;
};

[[noreturn]] void LeaveDecoder(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->back, 1);
}

// Any warning (corrupt data that libjpeg would skip over) also abandons the
// direct decode: such files go to the general decoder, as before.
void WarningLeavesDecoder(j_common_ptr info, int level) {
  if (level < 0) LeaveDecoder(info);
}

// Decodes a plain colour JPEG (three YCbCr components, upright) straight into
// BGR with libjpeg-turbo. OpenCV 4.6 decodes the same data with the same
// library and settings to RGB and then swaps the channels row by row in a loop
// of its own, which costs a third of an open; asking libjpeg-turbo for BGR
// gives the very same pixels without that loop. Returns false for anything
// else (grey, CMYK, turned by Exif, damaged, huge), with *image then holding
// nothing of use: those still take cv::imdecode, so every result stays as it
// was. *image is the caller's, so that no local object of this frame changes
// between the setjmp and a longjmp back to it.
bool DecodePlainJpeg(const std::vector<unsigned char>& bytes, cv::Mat* image) {
  if (bytes.size() < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8) return false;
  jpeg_decompress_struct info;
  JpegFailure failure;
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = LeaveDecoder;
  failure.manager.emit_message = WarningLeavesDecoder;
  jpeg_create_decompress(&info);
  if (setjmp(failure.back) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&info, TRUE);
  bool plain = info.num_components == 3 && info.jpeg_color_space == JCS_YCbCr &&
               double(info.image_width) * info.image_height < double(1 << 30);
  for (jpeg_saved_marker_ptr m = info.marker_list; plain && m != nullptr; m = m->next) {
    if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 &&
        std::memcmp(m->data, "Exif\0\0", 6) == 0) {
      plain = ExifKeepsUpright(m->data + 6, m->data_length - 6);
    }
  }
  if (!plain) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  image->create(static_cast<int>(info.output_height), static_cast<int>(info.output_width),
                CV_8UC3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = image->ptr(static_cast<int>(info.output_scanline));
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

bool JpegIsComplete(const std::vector<unsigned char>& bytes) {
  const size_t size = bytes.size();
  if (size < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF) {
    return true;
  }
  size_t at = 2;
  while (at + 1 < size) {
    if (bytes[at] != 0xFF) return false;  // lost sync: damaged
    const unsigned char marker = bytes[at + 1];
    if (marker == 0xFF) {  // fill byte before a marker
      ++at;
      continue;
    }
    if (marker == 0xD9) return true;  // end of image
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;  // markers without a length
      continue;
    }
    if (at + 3 >= size) return false;
    const size_t length = (size_t(bytes[at + 2]) << 8) | bytes[at + 3];
    if (length < 2) return false;
    at += 2 + length;
    if (at > size) return false;
    if (marker == 0xDA) {
      // Entropy-coded data follows a start-of-scan: it runs to the next marker
      // that is neither a stuffed zero nor a restart marker.
      while (at + 1 < size) {
        if (bytes[at] == 0xFF) {
          const unsigned char next = bytes[at + 1];
          if (next == 0x00 || (next >= 0xD0 && next <= 0xD7) || next == 0xFF) {
            at += (next == 0xFF) ? 1 : 2;
            continue;
          }
          break;
        }
        ++at;
      }
    }
  }
  return false;
}

Status ReadImageFile(const std::string& path, cv::Mat* image) {
  std::vector<unsigned char> bytes;
  Status status = ReadWholeFile(path, &bytes);
  if (!status.ok()) return status;
  if (!JpegIsComplete(bytes)) {
    return Status::Error("the JPEG data ends early: the file is truncated or damaged");
  }
  // Decoding the bytes already read (rather than reading the file again) means
  // the check above and the decoder see the same data.
  cv::Mat decoded;
  if (DecodePlainJpeg(bytes, &decoded)) {
    *image = decoded;
    return Status::Ok();
  }
  // A direct decode that gave up may hold a whole image's pixels: not while
  // the general decoder allocates its own.
  decoded.release();
  try {
    decoded = cv::imdecode(bytes, cv::IMREAD_COLOR);
  } catch (const cv::Exception& e) {
    // OpenCV refuses, before it allocates anything, an image whose header
    // states a size beyond its limits (by default 2^30 pixels in all, 2^20 on
    // a side) or no size at all.
    if (e.func == "validateInputImageSize") {
      return Status::Error(
          "the image is larger than the decoder allows, or its header states no size");
    }
    return Status::Error(std::string("the image could not be decoded: ") + e.what());
  }
  if (decoded.empty() || decoded.type() != CV_8UC3) {
    return Status::Error("it is not an image that can be read, or it is damaged");
  }
  *image = decoded;
  return Status::Ok();
}

}  // namespace veld
