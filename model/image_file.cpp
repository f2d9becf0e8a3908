#include "model/image_file.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>
// After jpeglib.h, which it needs: the message codes.
#include <jerror.h>

// For the flag only: the codec library itself is loaded when needed.
#include <opencv2/imgcodecs.hpp>

#include "model/file_bytes.h"
#include "model/image_codecs.h"

namespace veld {

namespace {

// libjpeg's way out of a decode, and what it warned of on the way.
struct JpegFailure {
  jpeg_error_mgr manager;
  std::jmp_buf back;
  int warnings = 0;
  char firstWarning[JMSG_LENGTH_MAX] = {};
  // libjpeg ran out of data before the image was whole and went on as if the
  // end-of-image marker stood there. OpenCV's cv::imdecode stops there instead
  // (its source of bytes suspends), while cv::imread, reading the file, goes
  // on as libjpeg here does: the two give different pixels.
  bool endedEarly = false;
};

[[noreturn]] void LeaveDecoder(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->back, 1);
}

// A warning is corrupt data that libjpeg skips over, filling in what it lost;
// it goes on decoding, and so does OpenCV's decoder, which leaves the
// message on standard error. A later JFIF revision than libjpeg knows is no
// damage: the file decodes as usual.
void CountWarning(j_common_ptr info, int level) {
  if (level >= 0 || info->err->msg_code == JWRN_JFIF_MAJOR) return;  // >= 0: traces
  auto* failure = reinterpret_cast<JpegFailure*>(info->err);
  if (info->err->msg_code == JWRN_JPEG_EOF) failure->endedEarly = true;
  if (failure->warnings++ == 0) (*info->err->format_message)(info, failure->firstWarning);
}

void PrepareDecoder(std::string_view bytes, jpeg_decompress_struct* info, JpegFailure* failure) {
  info->err = jpeg_std_error(&failure->manager);
  failure->manager.error_exit = LeaveDecoder;
  failure->manager.emit_message = CountWarning;
  jpeg_create_decompress(info);
  jpeg_mem_src(info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
}

// One row of CMYK as libjpeg gives it (a CMYK or YCCK JPEG, values as
// stored) into BGR, by the arithmetic of OpenCV's JPEG decoder: each of C, M,
// Y becomes K - (255 - value) * K / 256, rounded down, and lands in R, G, B.
void CmykToBgr(const unsigned char* cmyk, unsigned char* bgr, unsigned width) {
  for (unsigned i = 0; i < width; ++i, cmyk += 4, bgr += 3) {
    const int k = cmyk[3];
    bgr[2] = static_cast<unsigned char>(k - (((255 - cmyk[0]) * k) >> 8));
    bgr[1] = static_cast<unsigned char>(k - (((255 - cmyk[1]) * k) >> 8));
    bgr[0] = static_cast<unsigned char>(k - (((255 - cmyk[2]) * k) >> 8));
  }
}

// True when OpenCV takes `bytes` for a JPEG: its decoder claims data that
// starts with these three bytes, and no other decoder claims data that starts
// with the first two. Data with anything else after the start-of-image marker
// is no image to OpenCV, though libjpeg would skip to the next marker.
bool OpenCvTakesForJpeg(std::string_view bytes) {
  return bytes.size() >= 3 && bytes[0] == '\xFF' && bytes[1] == '\xD8' && bytes[2] == '\xFF';
}

// The data of the first APP1 segment that libjpeg saved, or none.
std::string_view FirstApp1(const jpeg_decompress_struct& info) {
  for (jpeg_saved_marker_ptr m = info.marker_list; m != nullptr; m = m->next) {
    if (m->marker == JPEG_APP0 + 1) {
      return std::string_view(reinterpret_cast<const char*>(m->data), m->data_length);
    }
  }
  return {};
}

enum class Decoded { kDone, kNotPlain, kNoMemory };

// Decodes a plain JPEG (three YCbCr components, one grey one, or four of
// CMYK or YCCK; one that OpenCV leaves upright) straight into BGR with
// libjpeg-turbo at `scale`. OpenCV 4.6 decodes the same data with the same
// library and settings (libjpeg's defaults: the slow integer DCT, fancy
// upsampling; its scale_denom for a reduced mode) to RGB and then swaps the
// channels row by row in a loop of its own, which costs a third of an open;
// asking libjpeg-turbo for BGR gives the very same pixels without that loop,
// damaged data included, which both decode through. CMYK comes from libjpeg
// as OpenCV has it and is turned into BGR by OpenCV's arithmetic. kNotPlain
// for anything else (data OpenCV does not take for a JPEG, turned by Exif,
// another colour space, or a libjpeg error), with *image then holding nothing
// of use: those take cv::imdecode. kNoMemory when the pixels or libjpeg's
// buffers cannot be allocated. kDone with failure->endedEarly set is a decode
// whose data ran out, which the caller refuses. *image and *failure are the
// caller's, so that no local object of this frame changes between the setjmp
// and a longjmp back to it.
Decoded DecodePlainJpeg(std::string_view bytes, ImageScale scale, cv::Mat* image,
                        JpegFailure* failure) {
  if (!OpenCvTakesForJpeg(bytes)) return Decoded::kNotPlain;
  jpeg_decompress_struct info;
  PrepareDecoder(bytes, &info, failure);
  if (setjmp(failure->back) != 0) {
    const bool noMemory = failure->manager.msg_code == JERR_OUT_OF_MEMORY;
    jpeg_destroy_decompress(&info);
    return noMemory ? Decoded::kNoMemory : Decoded::kNotPlain;
  }
  // As OpenCV's decoder saves them: whole, for its Exif reader.
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&info, TRUE);
  // libjpeg-turbo gives grey as B = G = R, as OpenCV's swap of R and B leaves it.
  const bool cmyk = info.num_components == 4 &&
                    (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK);
  const bool plain = (info.num_components == 3 && info.jpeg_color_space == JCS_YCbCr) ||
                     (info.num_components == 1 && info.jpeg_color_space == JCS_GRAYSCALE) ||
                     cmyk;
  if (!plain || !JpegStaysUpright(FirstApp1(info))) {
    jpeg_destroy_decompress(&info);
    return Decoded::kNotPlain;
  }
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
  info.scale_num = 1;
  info.scale_denom = static_cast<unsigned>(scale);
  jpeg_start_decompress(&info);
  try {
    image->create(static_cast<int>(info.output_height), static_cast<int>(info.output_width),
                  CV_8UC3);
  } catch (const std::exception&) {  // cv::Exception "Failed to allocate", std::bad_alloc
    jpeg_destroy_decompress(&info);
    return Decoded::kNoMemory;
  }
  if (cmyk) {
    // From libjpeg's own pool, which goes with the decoder on every way out.
    JSAMPARRAY four = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info),
                                                JPOOL_IMAGE, info.output_width * 4, 1);
    while (info.output_scanline < info.output_height) {
      unsigned char* bgr = image->ptr(static_cast<int>(info.output_scanline));
      jpeg_read_scanlines(&info, four, 1);
      CmykToBgr(four[0], bgr, info.output_width);
    }
  } else {
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = image->ptr(static_cast<int>(info.output_scanline));
      jpeg_read_scanlines(&info, &row, 1);
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return Decoded::kDone;
}

// Runs libjpeg over all of a JPEG's scan data only for the warnings that it
// gives, into *failure, and whether its data runs out; the pixels come from
// elsewhere. At 1/8 scale, so that little more than the entropy decoding is
// done: it reads as much of the data as a decode at any scale. A libjpeg error
// ends the run: the warnings before it stand.
void CollectJpegWarnings(std::string_view bytes, JpegFailure* failure) {
  jpeg_decompress_struct info;
  PrepareDecoder(bytes, &info, failure);
  if (setjmp(failure->back) != 0) {
    jpeg_destroy_decompress(&info);
    return;
  }
  jpeg_read_header(&info, TRUE);
  info.scale_num = 1;
  info.scale_denom = 8;
  jpeg_start_decompress(&info);
  // From libjpeg's own pool, which goes with the decoder on every way out.
  JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                             info.output_width * info.output_components, 1);
  while (info.output_scanline < info.output_height) jpeg_read_scanlines(&info, row, 1);
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
}

std::string DescribeWarnings(const JpegFailure& failure) {
  if (failure.warnings == 0) return "";
  std::string text = failure.firstWarning;
  if (failure.warnings > 1) text += " (" + std::to_string(failure.warnings) + " warnings in all)";
  return text;
}

Status EndsEarly() {
  return Status::Malformed("the JPEG data ends early: the file is truncated or damaged");
}

}  // namespace

int ImreadFlags(ImageScale scale) {
  switch (scale) {
    case ImageScale::kWhole:
      break;
    case ImageScale::kHalf:
      return cv::IMREAD_REDUCED_COLOR_2;
    case ImageScale::kQuarter:
      return cv::IMREAD_REDUCED_COLOR_4;
    case ImageScale::kEighth:
      return cv::IMREAD_REDUCED_COLOR_8;
  }
  return cv::IMREAD_COLOR;
}

namespace {

std::string DescribePixels(const StatedSize& size) {
  return std::to_string(size.width) + " x " + std::to_string(size.height) + " pixels";
}

Status NoMemory(const StatedSize& size) {
  std::string reason = "there is not enough memory to decode the image";
  if (size.width > 0) {
    reason += " (" + DescribePixels(size) + ", " +
              DescribeSize(static_cast<std::size_t>(3 * double(size.width) * size.height)) +
              " decoded)";
  }
  return Status::NoMemory(reason);
}

}  // namespace

bool JpegIsComplete(std::string_view bytes) {
  auto byte = [&](size_t at) { return static_cast<unsigned char>(bytes[at]); };
  // The next 0xFF from `at` at once, or the end: a byte-by-byte walk over
  // megabytes of scan data cost a few milliseconds of every open.
  auto nextFF = [&](size_t at) {
    const void* mark = std::memchr(bytes.data() + at, 0xFF, bytes.size() - at);
    return mark == nullptr ? bytes.size()
                           : static_cast<size_t>(static_cast<const char*>(mark) - bytes.data());
  };
  const size_t size = bytes.size();
  if (size < 3 || byte(0) != 0xFF || byte(1) != 0xD8 || byte(2) != 0xFF) {
    return true;
  }
  // The segments as libjpeg finds them: stray bytes before a marker, a
  // stuffed zero among them, are skipped (libjpeg warns of them, and so the
  // reader reports them as damage).
  size_t at = 2;
  while (at + 1 < size) {
    if (byte(at) != 0xFF) {
      at = nextFF(at);
      continue;
    }
    const unsigned char marker = byte(at + 1);
    if (marker == 0xFF) {  // fill byte before a marker
      ++at;
      continue;
    }
    if (marker == 0x00) {  // a stuffed zero outside scan data: stray too
      at += 2;
      continue;
    }
    if (marker == 0xD9) return true;  // end of image
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;  // markers without a length
      continue;
    }
    if (at + 3 >= size) return false;
    // libjpeg reads a length below 2 as no contents (or fails on the
    // segment, which the decoder then reports).
    const size_t length = std::max<size_t>((size_t(byte(at + 2)) << 8) | byte(at + 3), 2);
    at += 2 + length;
    if (at > size) return false;
    if (marker == 0xDA) {
      // Entropy-coded data follows a start-of-scan: it runs to the next marker
      // that is neither a stuffed zero nor a restart marker.
      while (at + 1 < size) {
        if (byte(at) == 0xFF) {
          const unsigned char next = byte(at + 1);
          if (next == 0x00 || (next >= 0xD0 && next <= 0xD7) || next == 0xFF) {
            at += (next == 0xFF) ? 1 : 2;
            continue;
          }
          break;
        }
        at = nextFF(at);
      }
    }
  }
  return false;
}

Status CheckImagePixels(const StatedSize& size) {
  // width x height <= limit, without a product that could overflow.
  if (size.width == 0 || size.height <= kMaxImagePixels / size.width) return Status::Ok();
  char millions[32];
  std::snprintf(millions, sizeof millions, "%.0f",
                static_cast<double>(size.width) * static_cast<double>(size.height) / 1e6);
  return Status::Refused("the image is " + DescribePixels(size) + " (" + millions +
                       " million), more than the " + std::to_string(kMaxImagePixels / 1000000) +
                       " million pixels the tool opens");
}

Status DecodeImage(std::string_view bytes, ImageScale scale, cv::Mat* image,
                   std::string* damage) {
  if (bytes.empty()) return Status::Malformed("the file is empty");
  // Cheap, and before anything is allocated; libjpeg's own end of data, which
  // only a decode finds, is checked below.
  if (!JpegIsComplete(bytes)) return EndsEarly();
  StatedSize stated;
  if (ReadStatedSize(bytes, &stated)) {
    Status status = CheckImagePixels(stated);
    if (!status.ok()) return status;
  }
  cv::Mat decoded;
  JpegFailure direct;
  switch (DecodePlainJpeg(bytes, scale, &decoded, &direct)) {
    case Decoded::kDone:
      if (direct.endedEarly) return EndsEarly();
      if (damage != nullptr) *damage = DescribeWarnings(direct);
      *image = decoded;
      return Status::Ok();
    case Decoded::kNoMemory:
      return NoMemory(stated);
    case Decoded::kNotPlain:
      break;
  }
  // A direct decode that gave up may hold a whole image's pixels: not while
  // the general decoder allocates its own.
  decoded.release();
  // cv::imdecode reads a JPEG as cv::imread does, except where libjpeg runs
  // out of data: known before the decode, so that a page is never shown
  // other than cv::imread shows it.
  const bool jpeg = OpenCvTakesForJpeg(bytes);
  JpegFailure check;
  if (jpeg) {
    CollectJpegWarnings(bytes, &check);
    if (check.endedEarly) return EndsEarly();
  }
  std::string unloaded;
  const ImdecodeFunction imdecode = LoadImdecode(&unloaded);
  if (imdecode == nullptr) {
    return Status::Error("the decoder for images of this kind cannot be loaded: " + unloaded);
  }
  try {
    // OpenCV only reads the bytes.
    decoded = imdecode(cv::Mat(1, static_cast<int>(bytes.size()), CV_8U,
                               const_cast<char*>(bytes.data())),
                       ImreadFlags(scale));
  } catch (const cv::Exception& e) {
    if (e.code == cv::Error::StsNoMem) return NoMemory(stated);  // "Failed to allocate"
    // OpenCV refuses, before it allocates anything, an image whose header
    // states a size beyond its limits (by default 2^30 pixels in all, 2^20 on
    // a side) or no size at all.
    if (e.func == "validateInputImageSize") {
      return Status::Refused(
          "the image is larger than the decoder allows, or its header states no size");
    }
    return Status::Malformed(std::string("the image could not be decoded: ") + e.what());
  } catch (const std::bad_alloc&) {
    return NoMemory(stated);
  }
  if (decoded.empty() || decoded.type() != CV_8UC3) {
    return Status::Malformed("it is not an image that can be read, or it is damaged");
  }
  // A format whose header was not read is held to the same limit, on the
  // whole image: the decoded one times the scale (within a pixel or so of a
  // side that OpenCV divided and rounded down).
  const auto times = static_cast<std::uint64_t>(scale);
  Status status = CheckImagePixels({static_cast<std::uint64_t>(decoded.cols) * times,
                                    static_cast<std::uint64_t>(decoded.rows) * times});
  if (!status.ok()) return status;
  if (damage != nullptr) *damage = jpeg ? DescribeWarnings(check) : "";
  *image = decoded;
  return Status::Ok();
}

Status ReadImageFile(const std::string& path, cv::Mat* image, std::string* damage,
                     ImageScale scale) {
  std::string bytes;
  const Status status = ReadFileBytes(path, kMaxImageFileBytes, &bytes);
  if (!status.ok()) return status;
  // Decoding the bytes already read (rather than reading the file again) means
  // the checks and the decoder see the same data.
  return DecodeImage(bytes, scale, image, damage);
}

}  // namespace veld
