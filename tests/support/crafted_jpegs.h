// Small image files made to meet each corner of how OpenCV reads a JPEG:
// every Exif orientation and the APP1 segments around it, colour spaces,
// sampling, coding, damaged and cut-short data, and a few other formats. The
// image reader must give exactly cv::imread's pixels for each, at every
// scale; the decode fuzzer starts from them (fuzz/make_decode_seeds.cpp
// writes them out).
#ifndef VELD_TESTS_SUPPORT_CRAFTED_JPEGS_H_
#define VELD_TESTS_SUPPORT_CRAFTED_JPEGS_H_

#include <cstdint>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <opencv2/core.hpp>

#include "support/crafted_images.h"

namespace veld::testing {

// A picture of `width` x `height` pixels (CV_8UC3, or CV_8UC1 when `grey`)
// with no symmetry, so that every turn and mirror of it differs, and with
// edges for the decoder to smear where its data is damaged.
inline cv::Mat AsymmetricPicture(int width, int height, bool grey = false) {
  cv::Mat picture(height, width, CV_8UC3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool ink = (y / 7) % 2 == 0 && x > width / 5 && x < width - (y % 23);
      picture.at<cv::Vec3b>(y, x) = ink ? cv::Vec3b(20, 30, 40)
                                        : cv::Vec3b(uchar(x * 255 / width), uchar(y * 255 / height),
                                                    uchar((x * 3 + y * 5) & 0xFF));
    }
  }
  if (!grey) return picture;
  cv::Mat one(height, width, CV_8UC1);
  cv::extractChannel(picture, one, 0);
  return one;
}

// `jpeg` with the bytes of its first scan's data from 30 bytes in
// overwritten (markers and stuffing kept), as a bad sector leaves it.
inline std::string WithDamagedScan(std::string jpeg) {
  const size_t scan = jpeg.find("\xFF\xDA");
  const size_t data = scan + 2 + ((size_t(uint8_t(jpeg[scan + 2])) << 8) | uint8_t(jpeg[scan + 3]));
  for (size_t i = data + 30; i < data + 90 && i + 2 < jpeg.size(); ++i) {
    if (jpeg[i] == '\xFF' || jpeg[i - 1] == '\xFF') continue;
    const char changed = char(0x5A ^ (i * 29));
    jpeg[i] = changed == '\xFF' ? '\0' : changed;
  }
  return jpeg;
}

// `jpeg` cut to `kept` of its bytes, with an end-of-image marker hidden
// where only a walk that misreads the markers finds it: after the
// start-of-image marker, a stuffed zero (FF 00, which libjpeg skips as stray
// data and a naive walk takes for a marker with a length) whose "length"
// lands on an FF D9 that libjpeg skips inside an APP2 segment. libjpeg runs
// out of data in the cut scan.
inline std::string CutWithHiddenEnd(const std::string& jpeg, size_t kept) {
  return std::string("\xFF\xD8\xFF\x00\x00\x06\xFF\xE2\x00\x04\xFF\xD9", 12) +
         jpeg.substr(2, kept - 2);
}

// `jpeg`, a JPEG with restart markers, cut 40 bytes into its first scan's
// data and ended there with a marker that is none (FF 05) and what looks like
// its contents up to an end-of-image marker: a walk of the markers takes FF
// 05 for a segment, whose length lands on the FF D9. libjpeg, looking for the
// next restart, skips to the APP2 marker after it, leaves the scan there and
// skips the FF D9 with the APP2 segment: it runs out of data, which only a
// decode finds.
inline std::string CutBehindStrayMarker(const std::string& jpeg) {
  const size_t scan = jpeg.find("\xFF\xDA");
  size_t kept = scan + 2 + ((size_t(uint8_t(jpeg[scan + 2])) << 8) | uint8_t(jpeg[scan + 3])) + 40;
  while (jpeg[kept - 1] == '\xFF') ++kept;  // not between an FF and what follows it
  return jpeg.substr(0, kept) + std::string("\xFF\x05\x00\x06\xFF\xE2\x00\x04\xFF\xD9", 10);
}

// `jpeg` with `stray` bytes put in before the segment after its first one.
inline std::string WithStrayBytes(std::string jpeg, const std::string& stray) {
  const size_t firstLength = (size_t(uint8_t(jpeg[4])) << 8) | uint8_t(jpeg[5]);
  jpeg.insert(2 + 2 + firstLength, stray);
  return jpeg;
}

// `jpeg` without its Huffman tables (DHT segments), as Motion-JPEG frames
// come: decoders take the standard tables, which libjpeg's encoder used.
inline std::string WithoutHuffmanTables(std::string jpeg) {
  for (size_t at = jpeg.find("\xFF\xC4"); at != std::string::npos; at = jpeg.find("\xFF\xC4")) {
    const size_t length = (size_t(uint8_t(jpeg[at + 2])) << 8) | uint8_t(jpeg[at + 3]);
    jpeg.erase(at, 2 + length);
  }
  return jpeg;
}

// What the image reader does with a crafted file, beside cv::imread.
enum class Expected {
  kImreadsPixels,  // exactly cv::imread's pixels, or a failure where it gives none
  kEndsEarly,      // refused as a JPEG that ends early, whatever cv::imread shows
};

struct CraftedFile {
  std::string name;  // also the file name of the fuzzer's seed
  std::string bytes;
  Expected expected = Expected::kImreadsPixels;
};

inline std::vector<CraftedFile> CraftedImageFiles() {
  // Odd sides, neither a multiple of 8 nor of 16: the reduced sizes round.
  const cv::Mat colour = AsymmetricPicture(93, 61);
  const cv::Mat grey = AsymmetricPicture(93, 61, true);
  cv::Mat inks(61, 93, CV_8UC4);
  for (int y = 0; y < inks.rows; ++y) {
    for (int x = 0; x < inks.cols; ++x) {
      inks.at<cv::Vec4b>(y, x) = cv::Vec4b(uchar(x * 2), uchar(255 - y * 4), uchar(x * y), uchar(y * 4));
    }
  }
  const std::string baseline = Encode(".jpg", colour);
  const std::string progressive = Encode(".jpg", colour, {cv::IMWRITE_JPEG_PROGRESSIVE, 1});
  const std::string restartsEach = Encode(".jpg", colour, {cv::IMWRITE_JPEG_RST_INTERVAL, 1});
  const std::string progressiveRestarts =
      Encode(".jpg", colour, {cv::IMWRITE_JPEG_PROGRESSIVE, 1, cv::IMWRITE_JPEG_RST_INTERVAL, 1});
  const std::string xmp = std::string("http://ns.adobe.com/xap/1.0/\0", 29) +
                          "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><tiff:Orientation>6"
                          "</tiff:Orientation></x:xmpmeta>";
  auto sampled = [&](int h, int v) {
    return LibjpegEncode(colour, JCS_EXT_BGR, [h, v](jpeg_compress_struct& info) {
      info.comp_info[0].h_samp_factor = h;
      info.comp_info[0].v_samp_factor = v;
    });
  };
  std::vector<CraftedFile> files = {
      // Colour spaces, sampling and coding.
      {"baseline.jpg", baseline},
      {"quality-40.jpg", Encode(".jpg", colour, {cv::IMWRITE_JPEG_QUALITY, 40})},
      {"optimised.jpg", Encode(".jpg", colour, {cv::IMWRITE_JPEG_OPTIMIZE, 1})},
      {"progressive.jpg", progressive},
      {"restart-markers.jpg", Encode(".jpg", colour, {cv::IMWRITE_JPEG_RST_INTERVAL, 3})},
      {"grey.jpg", Encode(".jpg", grey)},
      {"grey-progressive.jpg", Encode(".jpg", grey, {cv::IMWRITE_JPEG_PROGRESSIVE, 1})},
      {"sampling-1x1.jpg", sampled(1, 1)},
      {"sampling-2x1.jpg", sampled(2, 1)},
      {"sampling-1x2.jpg", sampled(1, 2)},
      {"sampling-4x1.jpg", sampled(4, 1)},
      {"sampling-3x1.jpg", sampled(3, 1)},
      {"arithmetic.jpg", LibjpegEncode(colour, JCS_EXT_BGR,
                                       [](jpeg_compress_struct& info) { info.arith_code = TRUE; })},
      {"arithmetic-progressive.jpg",
       LibjpegEncode(colour, JCS_EXT_BGR,
                     [](jpeg_compress_struct& info) {
                       info.arith_code = TRUE;
                       jpeg_simple_progression(&info);
                     })},
      {"rgb.jpg", LibjpegEncode(colour, JCS_EXT_BGR, [](jpeg_compress_struct& info) {
         jpeg_set_colorspace(&info, JCS_RGB);
       })},
      {"two-components.jpg",
       LibjpegEncode(inks.reshape(2, 61).colRange(0, 93).clone(), JCS_UNKNOWN, [](jpeg_compress_struct&) {})},
      {"cmyk.jpg", CmykJpeg(inks, false)},
      {"ycck.jpg", CmykJpeg(inks, true)},
      {"no-huffman-tables.jpg", WithoutHuffmanTables(LibjpegEncode(
                                    colour, JCS_EXT_BGR, [](jpeg_compress_struct&) {}))},
      // OpenCV reads the orientation from the first APP1 segment only, and
      // from whatever that segment holds.
      {"xmp-only.jpg", WithApp1(baseline, xmp)},
      {"xmp-then-exif-6.jpg", WithApp1(WithApp1(baseline, ExifOrientation(6)), xmp)},
      {"exif-6-then-xmp.jpg", WithApp1(WithApp1(baseline, xmp), ExifOrientation(6))},
      {"exif-1-then-exif-6.jpg",
       WithApp1(WithApp1(baseline, ExifOrientation(6)), ExifOrientation(1))},
      {"exif-6-then-exif-1.jpg",
       WithApp1(WithApp1(baseline, ExifOrientation(1)), ExifOrientation(6))},
      {"exif-6-without-exif-header.jpg",
       WithApp1(baseline, std::string("XMP\0\0\0", 6) + ExifOrientation(6).substr(6))},
      {"exif-6-big-endian.jpg", WithApp1(baseline, ExifOrientation(6, "MM"))},
      {"exif-6-before-jfif.jpg", std::string("\xFF\xD8", 2) + "\xFF\xE1" +
                                     char((ExifOrientation(6).size() + 2) >> 8) +
                                     char((ExifOrientation(6).size() + 2) & 0xFF) +
                                     ExifOrientation(6) + baseline.substr(2)},
      {"exif-6-progressive.jpg", WithApp1(progressive, ExifOrientation(6))},
      {"exif-6-grey.jpg", WithApp1(Encode(".jpg", grey), ExifOrientation(6))},
      {"exif-6-cmyk.jpg", WithApp1(CmykJpeg(inks, false), ExifOrientation(6))},
      // Damaged data, which libjpeg decodes through with warnings.
      {"damaged-baseline.jpg", WithDamagedScan(baseline)},
      {"damaged-progressive.jpg", DamagedProgressiveJpeg(colour)},
      {"damaged-grey-progressive.jpg", DamagedProgressiveJpeg(grey)},
      {"damaged-restart-markers.jpg", WithDamagedScan(restartsEach)},
      {"damaged-cmyk.jpg", WithDamagedScan(CmykJpeg(inks, false))},
      {"damaged-exif-6.jpg", WithOrientation6(DamagedProgressiveJpeg(colour))},
      {"end-marker-inside-scan.jpg",
       baseline.substr(0, baseline.size() / 2) + "\xFF\xD9" + baseline.substr(baseline.size() / 2)},
      {"stray-bytes-between-segments.jpg", WithStrayBytes(baseline, std::string("\0\x17\0", 3))},
      {"stuffed-zero-between-segments.jpg", WithStrayBytes(baseline, std::string("\xFF\0", 2))},
      {"comment-of-length-1.jpg", WithStrayBytes(baseline, std::string("\xFF\xFE\0\x01", 4))},
      {"unknown-marker-after-scan.jpg",
       baseline.substr(0, baseline.size() - 2) + std::string("\xFF\x02\x00\x02\xFF\xD9", 6)},
      // Not JPEG to OpenCV, though libjpeg would skip to the next marker.
      {"stray-byte-after-start.jpg", std::string("\xFF\xD8\x00", 3) + baseline.substr(2)},
      // Cut short: refused, though cv::imread shows the page grey at its foot.
      {"cut.jpg", baseline.substr(0, baseline.size() * 7 / 10), Expected::kEndsEarly},
      {"no-end-marker.jpg", baseline.substr(0, baseline.size() - 2), Expected::kEndsEarly},
      {"cut-end-hidden.jpg", CutWithHiddenEnd(baseline, baseline.size() * 7 / 10),
       Expected::kEndsEarly},
      {"cut-end-hidden-progressive.jpg", CutWithHiddenEnd(progressive, progressive.size() * 7 / 10),
       Expected::kEndsEarly},
      {"cut-end-hidden-exif-6.jpg",
       CutWithHiddenEnd(WithOrientation6(baseline), baseline.size() * 7 / 10), Expected::kEndsEarly},
      {"cut-behind-stray-marker.jpg", CutBehindStrayMarker(restartsEach), Expected::kEndsEarly},
      {"cut-behind-stray-marker-progressive.jpg", CutBehindStrayMarker(progressiveRestarts),
       Expected::kEndsEarly},
      {"cut-behind-stray-marker-exif-6.jpg", CutBehindStrayMarker(WithOrientation6(progressiveRestarts)),
       Expected::kEndsEarly},
      // Other formats, which OpenCV decodes whole and then shrinks.
      {"png.png", Encode(".png", colour)},
      {"grey.png", Encode(".png", grey)},
      {"bmp.bmp", Encode(".bmp", colour)},
      {"tiff.tiff", Encode(".tiff", colour)},
  };
  for (int orientation = 0; orientation <= 9; ++orientation) {
    files.push_back({"exif-" + std::to_string(orientation) + ".jpg",
                     WithApp1(baseline, ExifOrientation(orientation))});
  }
  return files;
}

}  // namespace veld::testing

#endif  // VELD_TESTS_SUPPORT_CRAFTED_JPEGS_H_
