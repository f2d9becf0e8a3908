// The document seen in the shapes the tests check: the canvas regions as the
// canvas view draws them, the per-page annotations in image pixels, and
// documents of plain pages of given sizes.
#ifndef VELD_TESTS_SUPPORT_DOCUMENT_VIEWS_H_
#define VELD_TESTS_SUPPORT_DOCUMENT_VIEWS_H_

#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "model/document.h"
#include "model/records.h"
#include "views/canvas_view.h"

namespace veld::testing {

// The regions of `document` in canvas pixels, as the canvas shows them
// (ids "0", "1", ... across all pages).
inline ImageAnnotation CanvasAnnotationOf(const Document& document) {
  return RegionsOnCanvas(document).annotation;
}

// One annotation per page, in page order: the image's name, its real size
// ("%d") and the page's regions in image pixels, as the document holds them.
inline std::vector<ImageAnnotation> AnnotationsOf(const Document& document) {
  std::vector<ImageAnnotation> annotations;
  for (const Page& page : document.pages()) {
    annotations.push_back(ImageAnnotation{page.image.name, page.regions,
                                          std::to_string(page.image.pixels.rows),
                                          std::to_string(page.image.pixels.cols)});
  }
  return annotations;
}

// The tiled canvas of the document's pages.
inline ImageGrid GridOf(const Document& document) {
  CanvasView view;
  return view.Grid(document);
}

// Appends a plain grey page of `size` called `name` (its path is the name).
inline int AddPlainPage(Document& document, const std::string& name, cv::Size size) {
  PageImage image;
  image.path = name;
  image.name = name;
  image.pixels = cv::Mat(size, CV_8UC3, cv::Scalar(90, 90, 90));
  return document.AddPage(std::move(image));
}

// A document of plain grey pages of the given names and sizes, in order.
inline void AddPlainPages(Document& document,
                          const std::vector<std::pair<std::string, cv::Size>>& pages) {
  for (const auto& [name, size] : pages) AddPlainPage(document, name, size);
}

}  // namespace veld::testing

#endif  // VELD_TESTS_SUPPORT_DOCUMENT_VIEWS_H_
