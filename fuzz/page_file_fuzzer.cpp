// Feeds whole page-content (PAGE) files to the reader the way the OpenXML
// command meets them, from a file on disk, and saves what it read back into
// that file's document as it was read, as the save does, unedited and
// edited, after the file on disk has changed. Every region's points are the
// numbers of its Coords, each read whole (held against strtod: never cut
// short), one point per pair. Whatever else the file holds, a file that was
// read is saved - unless it holds characters XML cannot hold, which a save
// must not write back - and the saved document is well-formed and reads back
// as exactly the regions saved: unedited, the regions read; edited, the same
// with one re-marked, one retyped, one deleted and one added. The outline
// the reader parses (where it can) reads as the whole tree does.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "formats/format_table.h"
#include "formats/page_document.h"
#include "formats/page_reader.h"
#include "formats/page_writer.h"
#include "formats/xml_chars.h"
#include "fuzz/coordinate_oracle.h"
#include "fuzz/fuzz_input_file.h"

namespace {

// The regions of a saved text, read as the reader reads a file; aborts when
// the text the writer made cannot be read.
std::vector<veld::Region> ReadBack(const std::string& text) {
  if (!veld::IsPageXml(text)) std::abort();
  const veld::ReadOutcome again = veld::ReadPageXml(text, veld::fuzzing::InputPath());
  if (again.result != veld::ReadResult::kRead) std::abort();
  return again.annotation.regions;
}

// Aborts unless `saved` are `expected` by type and points, in order.
void ExpectSame(const std::vector<veld::Region>& expected,
                const std::vector<veld::Region>& saved) {
  if (saved.size() != expected.size()) std::abort();
  for (std::size_t i = 0; i < saved.size(); ++i) {
    if (saved[i].regionType != expected[i].regionType) std::abort();
    if (saved[i].regionPoints != expected[i].regionPoints) std::abort();
  }
}

// The pairs of a points attribute: what XML white space separates.
std::vector<std::string> PairsOf(const std::string& points) {
  std::vector<std::string> pairs;
  std::size_t at = 0;
  while ((at = points.find_first_not_of(" \t\n\r", at)) != std::string::npos) {
    const std::size_t end = std::min(points.find_first_of(" \t\n\r", at), points.size());
    pairs.push_back(points.substr(at, end - at));
    at = end;
  }
  return pairs;
}

// Aborts unless each region read from `bytes` has one point per pair of its
// Coords' points attribute (or per Point element), each number read whole.
void ExpectPointsReadWhole(const std::string& bytes, const std::vector<veld::Region>& regions) {
  veld::PageDocument document;
  if (!document.Parse(bytes).ok()) std::abort();
  const std::vector<pugi::xml_node> elements = veld::PageRegionElements(document.page());
  if (elements.size() != regions.size()) std::abort();
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const std::vector<cv::Point>& points = regions[i].regionPoints;
    const pugi::xml_node coords = veld::ChildByLocalName(elements[i], "Coords");
    if (const pugi::xml_attribute attribute = coords.attribute("points")) {
      const std::vector<std::string> pairs = PairsOf(document.Value(attribute));
      if (pairs.size() != points.size()) std::abort();  // a point dropped
      for (std::size_t k = 0; k < pairs.size(); ++k) {
        const std::size_t comma = pairs[k].find(',');
        if (comma == std::string::npos) std::abort();
        veld::fuzzing::ExpectReadWhole(pairs[k].substr(0, comma), points[k].x);
        veld::fuzzing::ExpectReadWhole(pairs[k].substr(comma + 1), points[k].y);
      }
      continue;
    }
    std::size_t k = 0;
    for (pugi::xml_node child = coords.first_child(); child; child = child.next_sibling()) {
      if (child.type() != pugi::node_element || veld::LocalName(child) != "Point") continue;
      if (k >= points.size()) std::abort();
      veld::fuzzing::ExpectReadWhole(document.Value(child, "x"), points[k].x);
      veld::fuzzing::ExpectReadWhole(document.Value(child, "y"), points[k].y);
      ++k;
    }
    if (k != points.size()) std::abort();
  }
}

// Aborts unless the save succeeded with a well-formed document, or failed
// for a file that holds what XML cannot hold (`clean` is false).
bool SavedWellFormed(const veld::Status& status, const std::string& text, bool clean) {
  if (!status.ok()) {
    if (clean) std::abort();
    return false;
  }
  if (!veld::CheckWrittenXml(text).ok()) std::abort();
  return true;
}

}  // namespace

// The reader parses an outline of the file where it can: it takes the files
// the whole parse takes, refuses the others as the whole parse does, and
// reads the same from them as from the whole tree.
void ExpectTheOutlineReadsAsTheWhole(const std::string& bytes) {
  const veld::ReadOutcome read = veld::ReadPageBytes(bytes, "f.xml");
  veld::PageDocument whole;
  const veld::Status parsed = whole.Parse(bytes);
  if (!parsed.ok()) {
    if (read.result == veld::ReadResult::kRead || read.reason != parsed.reason()) std::abort();
    return;
  }
  const veld::ReadOutcome full =
      veld::ReadParsedPage(whole, std::make_shared<const std::string>(bytes), "f.xml");
  if (read.result != full.result || read.reason != full.reason) std::abort();
  const veld::ImageAnnotation& a = read.annotation;
  const veld::ImageAnnotation& b = full.annotation;
  if (a.imageName != b.imageName || a.imageWidth != b.imageWidth ||
      a.imageHeight != b.imageHeight || !(a.readingOrder == b.readingOrder) ||
      a.regions.size() != b.regions.size() ||
      read.leftOut.withoutPoints != full.leftOut.withoutPoints) {
    std::abort();
  }
  for (std::size_t i = 0; i < a.regions.size(); ++i) {
    if (a.regions[i].regionType != b.regions[i].regionType ||
        a.regions[i].regionPoints != b.regions[i].regionPoints) {
      std::abort();
    }
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (!veld::IsPageXml(bytes)) return 0;
  ExpectTheOutlineReadsAsTheWhole(bytes);
  const std::string path = veld::fuzzing::WriteInput(data, size);

  const veld::ReadOutcome read = veld::ReadAnnotationXml(path);
  // One outcome, and a reason exactly when the file was not read whole.
  if (read.reason.empty() != (read.result == veld::ReadResult::kRead)) std::abort();
  if (read.result != veld::ReadResult::kRead) return 0;
  if (read.dialect != veld::AnnotationDialect::kPage || read.format != "page") std::abort();
  const veld::ImageAnnotation& annotation = read.annotation;
  ExpectPointsReadWhole(bytes, annotation.regions);
  // Without a region read there is no document to save into: a save makes a
  // new one, which the own tests cover.
  if (annotation.regions.empty()) return 0;
  // Another program writes the file meanwhile: the save edits the document
  // that was read, not what is on disk now.
  const uint8_t changed[] = {'x'};
  veld::fuzzing::WriteInput(changed, sizeof changed);
  veld::PageWriteOptions options;
  options.now = "2030-01-01T00:00:00";

  // Whether XML can hold all the file holds, as a writer's last check
  // finds it.
  const bool clean = veld::CheckWrittenXml(bytes).ok();
  std::string text;
  if (!SavedWellFormed(veld::BuildPageXml(annotation, options, &text), text, clean)) return 0;
  ExpectSame(annotation.regions, ReadBack(text));

  std::vector<std::size_t> drawn;  // the regions a save can edit: those with points
  for (std::size_t i = 0; i < annotation.regions.size(); ++i) {
    if (!annotation.regions[i].regionPoints.empty()) drawn.push_back(i);
  }
  veld::ImageAnnotation edited = annotation;
  const std::vector<cv::Point> box = {{1, 2}, {30, 2}, {30, 40}, {1, 40}};
  if (!drawn.empty()) edited.regions[drawn.front()].regionPoints = box;
  if (drawn.size() >= 2) edited.regions[drawn.back()].regionType = "caption";
  if (drawn.size() >= 3) edited.regions.erase(edited.regions.begin() + drawn[1]);
  edited.regions.push_back(veld::Region("table", "new", {{5, 6}, {50, 6}, {50, 60}, {5, 60}}));
  if (!SavedWellFormed(veld::BuildPageXml(edited, options, &text), text, clean)) return 0;
  ExpectSame(edited.regions, ReadBack(text));
  return 0;
}
