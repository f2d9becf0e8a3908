/*
 * Decodes a page at the scale its view calls for and works out the whole image's size without a
 * full decode where it can. The file's bytes are read once, the header's size picks the scale, and
 * the reduced decode's sides are then compared with the stated ones, both as they stand and
 * swapped. If that comparison settles nothing, the same bytes are decoded again whole.
 */
#include "model/page_decode.h"

#include <cstdint>

#include "model/decode_scale.h"
#include "model/file_bytes.h"
#include "model/image_header.h"

namespace veld {

namespace {

// For a whole side of 101 at scale 2, both 50 and 51 fit. The sign is tested first, because a
// negative side would turn into a huge value in the unsigned comparison.
bool SideFits(int decoded, std::uint64_t whole, int scale) {
  const std::uint64_t down = whole / scale;
  const std::uint64_t up = (whole + scale - 1) / scale;
  return decoded >= 0 && (static_cast<std::uint64_t>(decoded) == down ||
                          static_cast<std::uint64_t>(decoded) == up);
}

bool Fits(cv::Size decoded, std::uint64_t width, std::uint64_t height, int scale) {
  return SideFits(decoded.width, width, scale) && SideFits(decoded.height, height, scale);
}

}  // namespace

bool IsDecodeOfSize(cv::Size decoded, ImageScale scale, cv::Size wholeSize) {
  if (scale == ImageScale::kWhole) return decoded == wholeSize;
  // Keeps a negative side from wrapping to a huge unsigned value in the casts below.
  if (wholeSize.width <= 0 || wholeSize.height <= 0) return false;
  return Fits(decoded, static_cast<std::uint64_t>(wholeSize.width),
              static_cast<std::uint64_t>(wholeSize.height), static_cast<int>(scale));
}

Status ReadPageScaled(const std::string& path, cv::Size shownAt, ScaledPage* page,
                      std::string* damage) {
  std::string bytes;
  Status status = ReadFileBytes(path, kMaxImageFileBytes, &bytes);
  if (!status.ok()) return status;
  StatedSize stated;
  cv::Mat pixels;
  ImageScale wanted = ImageScale::kWhole;
  if (!shownAt.empty() && ReadStatedSize(bytes, &stated) &&
      CheckImagePixels(stated).ok()) {
    // Within the pixel limit each side fits an int.
    wanted = ScaleForSize(
        cv::Size(static_cast<int>(stated.width), static_cast<int>(stated.height)), shownAt);
  }
  if (wanted != ImageScale::kWhole) {
    status = DecodeImage(bytes, wanted, &pixels, damage);
    if (!status.ok()) return status;
    const int scale = static_cast<int>(wanted);
    // A stated 1000 x 600 decoded at scale 2 as 300 x 500 fits only when swapped, so the whole
    // size becomes 600 x 1000.
    const bool upright = Fits(pixels.size(), stated.width, stated.height, scale);
    const bool turned = Fits(pixels.size(), stated.height, stated.width, scale);
    // Both fit only for sides within a scale of each other; then only a
    // square image has one whole size for certain.
    if (upright != turned || (upright && stated.width == stated.height)) {
      const int width = static_cast<int>(stated.width);
      const int height = static_cast<int>(stated.height);
      page->wholeSize = upright ? cv::Size(width, height) : cv::Size(height, width);
      page->pixels = pixels;
      page->scale = wanted;
      return Status::Ok();
    }
  }
  status = DecodeImage(bytes, ImageScale::kWhole, &pixels, damage);
  if (!status.ok()) return status;
  page->wholeSize = pixels.size();
  page->pixels = pixels;
  page->scale = ImageScale::kWhole;
  return Status::Ok();
}

}  // namespace veld
