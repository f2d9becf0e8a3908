/*
 * Recognises and reads XML annotations that give each object as a box of four bounds. IsVocXml
 * tests the root name, then scans for tags, and parses only what passes both. It keeps nothing of
 * that parse, so ReadVocXml parses the bytes again, and does not repeat the dialect test. One
 * unusable object refuses the whole file.
 */
#include "formats/voc_reader.h"

#include <string_view>

#include <pugixml.hpp>

#include "formats/number_text.h"
#include "formats/page_document.h"
#include "model/file_name.h"
#include "model/quoted_text.h"

namespace veld {

namespace {

// The byte after the name must end it, so a root "annotations" does not match: an "s" follows the
// ten letters.
bool RootIsAnnotation(std::string_view bytes) {
  const std::size_t at = RootElementOffset(bytes);
  if (at == std::string_view::npos) return false;
  const std::string_view rest = bytes.substr(at + 1);
  constexpr std::string_view kRoot = "annotation";
  if (rest.substr(0, kRoot.size()) != kRoot || rest.size() == kRoot.size()) return false;
  const char after = rest[kRoot.size()];
  return after == '>' || after == ' ' || after == '\t' || after == '\r' || after == '\n' ||
         after == '/';
}

// A missing element, or a null parent, gives "": pugixml's null nodes can be queried without a
// check.
std::string Text(const pugi::xml_node& parent, const char* name) {
  return parent.child(name).text().get();
}

// Starts from a fresh outcome, so regions read before the fault are dropped and the result stays
// kRefused.
ReadOutcome Refused(std::string reason) {
  ReadOutcome outcome;
  outcome.reason = std::move(reason);
  return outcome;
}

}  // namespace

bool IsVocXml(std::string_view bytes) {
  if (!RootIsAnnotation(bytes)) return false;
  // Neither a "bndbox" nor a "size" element can be there without its start
  // tag in the bytes: the own dialect's files, whose root is "annotation"
  // too, are told apart without a parse.
  bool tagged = false;
  // Compares prefixes only, so "<sized>" passes too; the parse below decides.
  for (std::size_t at = bytes.find('<'); at != std::string_view::npos && !tagged;
       at = bytes.find('<', at + 1)) {
    tagged = bytes.substr(at + 1, 6) == "bndbox" || bytes.substr(at + 1, 4) == "size";
  }
  if (!tagged) return false;
  pugi::xml_document document;
  if (!document.load_buffer(bytes.data(), bytes.size())) return false;
  const pugi::xml_node root = document.document_element();
  if (root.child("imagesize")) return false;
  bool boxes = false;
  for (const pugi::xml_node object : root.children("object")) {
    // One polygon object rejects the file, even when earlier objects had boxes.
    if (object.child("polygon")) return false;
    boxes = boxes || object.child("bndbox");
  }
  // A size alone is enough, so an image without objects is still recognised.
  return boxes || root.child("size");
}

ReadOutcome ReadVocXml(const std::string& bytes) {
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_buffer(bytes.data(), bytes.size());
  if (!parsed) {
    return Refused("the file is not well-formed XML (" + std::string(parsed.description()) + ")");
  }
  const pugi::xml_node root = document.document_element();
  ReadOutcome outcome;
  ImageAnnotation& annotation = outcome.annotation;
  annotation.imageName = FileNameOfPath(Text(root, "filename"));
  const pugi::xml_node size = root.child("size");
  // Both sizes stay text and are not parsed here; without a size element they are empty.
  annotation.imageWidth = Text(size, "width");
  annotation.imageHeight = Text(size, "height");
  int number = 0;
  for (const pugi::xml_node object : root.children("object")) {
    // Messages count objects from 1, region ids from 0: object 1 becomes region "0".
    ++number;
    const std::string name = Text(object, "name");
    const std::string what = "object " + std::to_string(number) + " " + QuoteForMessage(name);
    const pugi::xml_node box = object.child("bndbox");
    int bounds[4] = {0, 0, 0, 0};
    const char* const kBounds[4] = {"xmin", "ymin", "xmax", "ymax"};
    for (int i = 0; i < 4; ++i) {
      // An object without any bndbox also ends here, reported as having no xmin.
      if (!box.child(kBounds[i])) return Refused(what + " has no " + kBounds[i]);
      const Status status = ParseCoordinate(Text(box, kBounds[i]), &bounds[i]);
      if (!status.ok()) return Refused(what + ": its " + kBounds[i] + ": " + status.reason());
    }
    const auto [xmin, ymin, xmax, ymax] = bounds;
    // Equal bounds count as empty: xmin 10 with xmax 10 is refused. When both axes fail, only x is
    // named.
    if (xmax <= xmin || ymax <= ymin) {
      const bool x = xmax <= xmin;
      return Refused(what + ": its box is empty (" + (x ? "xmax " : "ymax ") +
                     std::to_string(x ? xmax : ymax) + " is not past " + (x ? "xmin " : "ymin ") +
                     std::to_string(x ? xmin : ymin) + ")");
    }
    // Corners run from top left by way of top right: bounds 10, 20, 50, 60 give (10,20), (50,20),
    // (50,60), (10,60).
    annotation.regions.emplace_back(
        name, std::to_string(annotation.regions.size()),
        std::vector<cv::Point>{{xmin, ymin}, {xmax, ymin}, {xmax, ymax}, {xmin, ymax}});
  }
  outcome.result = ReadResult::kRead;
  outcome.dialect = AnnotationDialect::kVoc;
  return outcome;
}

}  // namespace veld
