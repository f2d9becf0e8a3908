// The command side of opening one more page image.
#ifndef VELD_COMMANDS_OPEN_IMAGE_H_
#define VELD_COMMANDS_OPEN_IMAGE_H_

#include <string>

#include <opencv2/core.hpp>

#include "model/decoded_page_cache.h"
#include "model/document.h"
#include "model/page_decode.h"
#include "model/status.h"

namespace veld {

struct OpenedImage {
  // Ok when the page is open (also when it was open already); otherwise why
  // not, and the document is unchanged.
  Status status;
  // The page of the image; -1 on failure.
  int page = -1;
  // The image was open already as that page: nothing was read or added.
  bool alreadyOpen = false;
  // "" on a clean open; the decoder's report when the image opened from
  // damaged data.
  std::string damage;
};

// Reads the image at `path` (see ReadImageFile) and appends it to `document`
// as a page without regions, named by its file name. The same file opened
// again (by canonical path) is that page: nothing is read. Every region the
// document holds stays where it is.
// Without `cache` the page holds its pixels whole. With it the page holds
// only their size: the image is decoded once, at the scale that shows it at
// `shownAt` (view pixels, such as the canvas cell it will be tiled into:
// ScaleForSize), and that decode goes into `cache` for its first showing.
OpenedImage OpenPageImage(Document& document, const std::string& path,
                          DecodedPageCache* cache = nullptr, cv::Size shownAt = cv::Size());

// The two halves of OpenPageImage, so that images can be decoded on other
// threads and added to the document in order on its own.
struct DecodedPageImage {
  Status status;
  std::string damage;
  ScaledPage decoded;
};
// Decodes the image at `path` as OpenPageImage would with or without a
// cache (`scaled`); touches no document and no cache, so it may run on any
// thread. Never throws: running out of memory is its Status.
DecodedPageImage DecodePageImage(const std::string& path, bool scaled, cv::Size shownAt);
// Appends what DecodePageImage gave for `path` as OpenPageImage does (the
// same file open already is that page, and the decode is dropped).
OpenedImage AddPageImage(Document& document, const std::string& path, DecodedPageImage decoded,
                         DecodedPageCache* cache);

}  // namespace veld

#endif  // VELD_COMMANDS_OPEN_IMAGE_H_
