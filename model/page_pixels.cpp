/*
 * Gives a view its pixels from the page itself or through the cache, and checks a cached decode
 * against the page's known size before handing it out.
 */
#include "model/page_pixels.h"

#include <string>

#include "model/page_decode.h"

namespace veld {

Status GetPagePixels(DecodedPageCache* cache, const PageImage& image, ImageScale scale,
                     PagePixels* pixels) {
  if (!image.pixels.empty()) {
    // Copying a cv::Mat copies only its header, so the result shares its pixel data with the page.
    pixels->pixels = std::make_shared<const cv::Mat>(image.pixels);
    pixels->scale = ImageScale::kWhole;
    return Status::Ok();
  }
  if (cache == nullptr) return Status::Error("the page's pixels are not held");
  std::shared_ptr<const cv::Mat> decoded;
  const Status status = cache->Get(image.path, scale, &decoded);
  if (!status.ok()) return status;
  // Checked before *pixels is assigned, so a mismatch leaves the caller's old pixels in place.
  if (!IsDecodeOfSize(decoded->size(), scale, image.wholeSize)) {
    return Status::Error("the image changed on disk since it was opened: it is no longer " +
                         std::to_string(image.wholeSize.width) + " x " +
                         std::to_string(image.wholeSize.height) + " pixels");
  }
  pixels->pixels = std::move(decoded);
  pixels->scale = scale;
  return Status::Ok();
}

void PrefetchPagePixels(DecodedPageCache* cache, const PageImage& image, ImageScale scale) {
  if (cache == nullptr || !image.pixels.empty() || image.path.empty()) return;
  cache->Prefetch(image.path, scale);
}

}  // namespace veld
