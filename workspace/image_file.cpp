#include "workspace/image_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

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
  try {
    decoded = cv::imdecode(bytes, cv::IMREAD_COLOR);
  } catch (const cv::Exception& e) {
    return Status::Error(std::string("the image could not be decoded: ") + e.what());
  }
  if (decoded.empty() || decoded.type() != CV_8UC3) {
    return Status::Error("it is not an image that can be read, or it is damaged");
  }
  *image = decoded;
  return Status::Ok();
}

}  // namespace veld
