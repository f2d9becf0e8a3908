/*
 * Opens an image as a page in two halves: a decode that turns exceptions into a Status, and an add
 * that alone touches the document and the cache. OpenPageImage runs them back to back; OpenJob
 * runs decodes on workers and adds in order. A page already in the document ends the add before
 * the decode's status is looked at.
 */
#include "commands/open_image.h"

#include <memory>
#include <exception>
#include <new>
#include <string>
#include <utility>

#include "model/file_name.h"
#include "model/image_file.h"
#include "model/page_decode.h"

namespace veld {

DecodedPageImage DecodePageImage(const std::string& path, bool scaled, cv::Size shownAt) {
  DecodedPageImage image;
  try {
    image.status =
        ReadPageScaled(path, scaled ? shownAt : cv::Size(), &image.decoded, &image.damage);
  } catch (const std::bad_alloc&) {
    image.status = Status::NoMemory("there is not enough memory to open the image");
  } catch (const std::exception& e) {
    image.status = Status::Error(std::string("the image could not be decoded: ") + e.what());
  }
  return image;
}

OpenedImage AddPageImage(Document& document, const std::string& path, DecodedPageImage decoded,
                         DecodedPageCache* cache) {
  OpenedImage opened;
  // Looked up even after a decode: a job that lists one path twice may decode it twice, and the
  // second result is dropped here.
  const int held = document.FindPage(path);
  if (held >= 0) {
    opened.page = held;
    opened.alreadyOpen = true;
    return opened;
  }
  opened.status = decoded.status;
  opened.damage = std::move(decoded.damage);
  if (!opened.status.ok()) return opened;
  PageImage image;
  image.path = path;
  image.name = FileNameOfPath(path);
  if (cache == nullptr) {
    image.pixels = std::move(decoded.decoded.pixels);
  } else {
    // The page gets no pixels here, and the cached decode may be scaled down, so the real size is
    // recorded separately.
    image.wholeSize = decoded.decoded.wholeSize;
    cache->Keep(path, decoded.decoded.scale,
                std::make_shared<const cv::Mat>(std::move(decoded.decoded.pixels)));
  }
  opened.page = document.AddPage(std::move(image));
  return opened;
}

OpenedImage OpenPageImage(Document& document, const std::string& path, DecodedPageCache* cache,
                          cv::Size shownAt) {
  if (document.FindPage(path) >= 0) return AddPageImage(document, path, DecodedPageImage(), cache);
  return AddPageImage(document, path, DecodePageImage(path, cache != nullptr, shownAt), cache);
}

}  // namespace veld
