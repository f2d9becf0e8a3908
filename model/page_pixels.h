// The pixels of a page for a view: the page's own when it holds them,
// otherwise its file decoded through the decoded-page cache.
#ifndef VELD_MODEL_PAGE_PIXELS_H_
#define VELD_MODEL_PAGE_PIXELS_H_

#include <memory>

#include <opencv2/core.hpp>

#include "model/decoded_page_cache.h"
#include "model/document.h"
#include "model/image_file.h"
#include "model/status.h"

namespace veld {

// The decode of a page's image to show, and its scale.
struct PagePixels {
  // Shared with the cache while held: the cache keeps a page in use as long
  // as its pixels are held, so a view holds them only while it shows them.
  std::shared_ptr<const cv::Mat> pixels;
  ImageScale scale = ImageScale::kWhole;
};

// The pixels of `image` at `scale` or finer: a page that holds its pixels
// gives them whole (so that a page made in memory is shown exactly as it
// is); any other is decoded from its file at `scale` through `cache` (null:
// fails, no pixels to give). Fails with the decoder's reason, or because the
// file's image no longer has the page's size (the file changed on disk since
// it was opened: showing it would put the regions in the wrong place).
// *pixels is untouched on failure.
Status GetPagePixels(DecodedPageCache* cache, const PageImage& image, ImageScale scale,
                     PagePixels* pixels);

// Asks `cache` to decode `image` at `scale` ahead of need, on its worker; for
// a page that holds its pixels, or with no cache, nothing to do.
void PrefetchPagePixels(DecodedPageCache* cache, const PageImage& image, ImageScale scale);

}  // namespace veld

#endif  // VELD_MODEL_PAGE_PIXELS_H_
