/*
 * Reads the blocks of an hOCR page as regions. A cheap search of the bytes decides whether a file
 * is hOCR at all; libxml2 then parses it into a tree, and the first ocr_page found gives the
 * page's size and image name. The tree below that page is walked, each block's class choosing the
 * region type and its title giving the box, which AddEngineBox checks against the page. A block
 * that becomes a region, or is counted as bad, is not searched any deeper.
 */
#include "formats/hocr_reader.h"

#include <libxml/HTMLparser.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <vector>

#include "formats/engine_boxes.h"
#include "model/file_name.h"

namespace veld {

namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  // The character goes through unsigned char because tolower is undefined for negative values,
  // which bytes above 127 would be where char is signed.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

std::string AttributeOf(xmlNode* node, const char* name) {
  // xmlGetProp returns a copy that the caller must release with xmlFree. A missing attribute and
  // an empty one both come back as "".
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (value == nullptr) return "";
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

// Compares whole words split at white space, so "ocr_par" is found in "x ocr_par" but not in
// "ocr_parts".
bool HasClass(const std::string& classes, std::string_view name) {
  std::istringstream words(classes);
  std::string word;
  while (words >> word) {
    if (word == name) return true;
  }
  return false;
}

// The property `name` of a title ("image \"p.png\"; bbox 0 0 840 860"):
// what follows the name up to the next ';', trimmed; false when it is not
// there.
bool PropertyOf(const std::string& title, std::string_view name, std::string* value) {
  std::size_t start = 0;
  while (start < title.size()) {
    std::size_t end = title.find(';', start);
    if (end == std::string::npos) end = title.size();
    std::string part = title.substr(start, end - start);
    const std::size_t first = part.find_first_not_of(" \t\r\n");
    if (first != std::string::npos) {
      part = part.substr(first);
      // The name must be followed by white space or the end of the part, so "bbox" does not match
      // "bboxes 1 2". The value begins right after the name, with its leading blanks, which the
      // callers skip.
      if (part.compare(0, name.size(), name) == 0 &&
          (part.size() == name.size() || std::isspace(static_cast<unsigned char>(part[name.size()])))) {
        *value = part.substr(name.size());
        return true;
      }
    }
    start = end + 1;
  }
  return false;
}

// The four numbers of a bbox (x0 y0 x1 y1); false unless there are exactly four.
bool BoxOf(const std::string& title, double box[4]) {
  std::string text;
  if (!PropertyOf(title, "bbox", &text)) return false;
  const char* at = text.data();
  const char* end = at + text.size();
  for (int i = 0; i < 4; ++i) {
    while (at < end && std::isspace(static_cast<unsigned char>(*at))) ++at;
    // from_chars skips no white space itself, hence the loop before it. It leaves `stop` behind
    // the number, where the next round goes on; "12px" gives 12 and then fails at the "p".
    const auto [stop, error] = std::from_chars(at, end, box[i]);
    if (error != std::errc() || stop == at) return false;
    at = stop;
  }
  while (at < end && std::isspace(static_cast<unsigned char>(*at))) ++at;
  // Only blanks may follow the fourth number: "0 0 840 860 1" is refused.
  return at == end;
}

// The region type of a block of `classes`; "" for no block the reader takes.
std::string TypeOf(const std::string& classes, bool holdsParagraph) {
  if (HasClass(classes, "ocr_par")) return "paragraph";
  // An area with paragraphs yields no type, so ReadBlocks goes down into it and takes the
  // paragraphs instead of covering them with a second region.
  if (HasClass(classes, "ocr_carea")) return holdsParagraph ? "" : "paragraph";
  if (HasClass(classes, "ocr_photo") || HasClass(classes, "ocr_image")) return "image";
  if (HasClass(classes, "ocr_separator")) return "separator";
  if (HasClass(classes, "ocr_table")) return "table";
  if (HasClass(classes, "ocr_caption")) return "caption";
  return "";
}

bool HoldsParagraph(xmlNode* node) {
  for (xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    if (HasClass(AttributeOf(child, "class"), "ocr_par") || HoldsParagraph(child)) return true;
  }
  return false;
}

// Goes depth first through the node, its children and its later siblings, so the first page in
// document order wins. A null node gives null, which also covers a document without a root.
xmlNode* FindPage(xmlNode* node) {
  for (; node != nullptr; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    if (HasClass(AttributeOf(node, "class"), "ocr_page")) return node;
    if (xmlNode* found = FindPage(node->children)) return found;
  }
  return nullptr;
}

void ReadBlocks(xmlNode* node, double width, double height, ReadOutcome* outcome) {
  for (; node != nullptr; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    const std::string classes = AttributeOf(node, "class");
    const std::string type =
        TypeOf(classes, HasClass(classes, "ocr_carea") && HoldsParagraph(node));
    if (!type.empty()) {
      double box[4] = {0, 0, 0, 0};
      const bool ok = BoxOf(AttributeOf(node, "title"), box);
      // The title holds two corners, so the size is their difference; corners in the wrong order
      // give a negative size, which AddEngineBox counts as a bad box.
      AddEngineBox(ok, box[0], box[1], box[2] - box[0], box[3] - box[1], width, height, type,
                   outcome);
      continue;  // its lines and words are no regions
    }
    ReadBlocks(node->children, width, height, outcome);
  }
}

ReadOutcome Refused(const std::string& reason) {
  ReadOutcome outcome;
  outcome.reason = reason;
  return outcome;
}

}  // namespace

bool IsHocr(std::string_view bytes) {
  // The page class first, found by its '_' (which memchr skips to, and
  // which few other files hold), where the lowered copy of the start cost
  // as much as reading the file for every annotation file that is no hOCR
  // file.
  bool page = false;
  for (std::size_t at = bytes.find('_'); at != std::string_view::npos && !page;
       at = bytes.find('_', at + 1)) {
    // Looks at the eight characters from three before the '_': in class="ocr_page" the '_' is at
    // 10 and the piece from 7 is "ocr_page".
    page = at >= 3 && bytes.substr(at - 3, 8) == "ocr_page";
  }
  if (!page) return false;
  // The page class may stand anywhere in the bytes given, but the html root or doctype has to
  // begin within the first 4096.
  const std::string start = Lower(bytes.substr(0, 4096));
  return start.find("<html") != std::string::npos || start.find("<!doctype html") != std::string::npos;
}

ReadOutcome ReadHocr(std::string bytes, const std::string& /*file*/) {
  // htmlReadMemory takes the length as an int, so a larger size would not survive the cast below.
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return Refused("the hOCR file is too large");
  }
  // The pointer frees the tree on every return. `page` and its children belong to that tree and
  // must not be used after it.
  const std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> document(
      htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, "UTF-8",
                     HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                         HTML_PARSE_RECOVER | HTML_PARSE_COMPACT),
      &xmlFreeDoc);
  if (!document) return Refused("the hOCR file cannot be parsed as HTML");
  xmlNode* page = FindPage(xmlDocGetRootElement(document.get()));
  if (page == nullptr) return Refused("the hOCR file holds no ocr_page");
  const std::string title = AttributeOf(page, "title");
  double box[4] = {0, 0, 0, 0};
  // The comparisons are negated so that a size that is not a number is refused too.
  if (!BoxOf(title, box) || !(box[2] - box[0] > 0) || !(box[3] - box[1] > 0)) {
    return Refused("the hOCR ocr_page has no bbox of a size above 0");
  }
  const double width = box[2] - box[0], height = box[3] - box[1];
  // The size is written in whole pixels: a page under one pixel would be a
  // page of size 0.
  if (!EnginePageSizeFits(std::floor(width), std::floor(height))) {
    return Refused("the hOCR ocr_page's size is out of range");
  }
  ReadOutcome outcome;
  ReadBlocks(page->children, width, height, &outcome);
  std::string image;
  if (PropertyOf(title, "image", &image)) {
    const std::size_t first = image.find_first_not_of(" \t");
    image = first == std::string::npos ? "" : image.substr(first);
    // Quotes are removed only as a matching pair; the length test keeps a single quote character
    // from counting as both ends.
    if (image.size() >= 2 && (image.front() == '"' || image.front() == '\'') &&
        image.back() == image.front()) {
      image = image.substr(1, image.size() - 2);
    }
    outcome.annotation.imageName = FileNameOfPath(image);
  }
  // The cast drops the fraction, so a width of 840.7 is written as 840, while the blocks were
  // checked against 840.7.
  outcome.annotation.imageWidth = std::to_string(static_cast<long long>(width));
  outcome.annotation.imageHeight = std::to_string(static_cast<long long>(height));
  outcome.result = ReadResult::kRead;
  outcome.dialect = AnnotationDialect::kHocr;
  return outcome;
}

}  // namespace veld
