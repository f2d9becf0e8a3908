/*
 * Recognises ALTO files and turns their blocks into regions in image pixels. Reading parses the
 * whole text, settles the unit's scale and the page size, then walks the tree under the page and
 * hands each block's scaled box to AddEngineBox, which gets the page size and the outcome along
 * with it. The scale and page size must therefore be set before the walk starts.
 */
#include "formats/alto_reader.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include <pugixml.hpp>

#include "formats/engine_boxes.h"
#include "formats/page_document.h"
#include "model/file_name.h"

namespace veld {

namespace {

// A number of an attribute ("45", "45.5"), locale-independent; false when
// the attribute is missing or holds anything else.
bool NumberOf(const pugi::xml_node& node, const char* name, double* value) {
  const pugi::xml_attribute attribute = node.attribute(name);
  if (!attribute) return false;
  const char* text = attribute.value();
  const char* end = text + std::strlen(text);
  while (text < end && (*text == ' ' || *text == '\t')) ++text;
  while (end > text && (end[-1] == ' ' || end[-1] == '\t')) --end;
  // Reading must stop exactly at the trimmed end, so "45px" is refused, though `*value` may by
  // then hold 45: callers must go by the result.
  const auto [stop, error] = std::from_chars(text, end, *value);
  return error == std::errc() && stop == end && text != end;
}

// The descendant of `node` of local name `name`, depth first; empty for none.
pugi::xml_node Descendant(const pugi::xml_node& node, std::string_view name) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    if (LocalName(child) == name) return child;
    if (pugi::xml_node found = Descendant(child, name)) return found;
  }
  return pugi::xml_node();
}

bool IsBlock(std::string_view name) {
  return name == "TextBlock" || name == "Illustration" || name == "GraphicalElement" ||
         name == "ComposedBlock";
}

// Looks at direct children only; a nested ComposedBlock counts as a block too.
bool HoldsBlocks(const pugi::xml_node& node) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() == pugi::node_element && IsBlock(LocalName(child))) return true;
  }
  return false;
}

std::string TypeOf(const pugi::xml_node& block) {
  const std::string_view name = LocalName(block);
  if (name == "Illustration") return "image";
  if (name == "GraphicalElement") return "separator";
  if (name == "ComposedBlock") {
    // A missing TYPE reads as empty text and so falls through to "paragraph".
    const std::string type = block.attribute("TYPE").value();
    if (type == "table" || type == "Table") return "table";
    if (type == "illustration" || type == "Illustration") return "image";
  }
  return "paragraph";
}

// What stays the same through the whole recursion of ReadBlocks; `outcome` is borrowed and must be
// set before the walk.
struct Reading {
  double scale = 1.0;  // pixels per unit of the file
  double pageWidth = 0, pageHeight = 0;  // in pixels
  ReadOutcome* outcome = nullptr;
};

void ReadBlocks(const pugi::xml_node& node, const Reading& reading) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view name = LocalName(child);
    // A ComposedBlock with blocks inside is only a container: its contents become regions, it does
    // not, or the same area would be marked twice. One without them is read as a region below.
    if (name == "ComposedBlock" && HoldsBlocks(child)) {
      ReadBlocks(child, reading);
      continue;
    }
    if (!IsBlock(name)) {
      ReadBlocks(child, reading);  // print space, margins
      continue;
    }
    double x = 0, y = 0, w = 0, h = 0;
    // The first unreadable number ends the chain and leaves the rest at 0; the block is still
    // passed on with `ok` false, so that it can be counted.
    const bool ok = NumberOf(child, "HPOS", &x) && NumberOf(child, "VPOS", &y) &&
                    NumberOf(child, "WIDTH", &w) && NumberOf(child, "HEIGHT", &h);
    const double s = reading.scale;
    AddEngineBox(ok, x * s, y * s, w * s, h * s, reading.pageWidth, reading.pageHeight,
                 TypeOf(child), reading.outcome);
  }
}

ReadOutcome Refused(const std::string& reason) {
  ReadOutcome outcome;
  outcome.reason = reason;
  return outcome;
}

}  // namespace

bool IsAltoXml(std::string_view bytes) {
  const std::size_t at = RootElementOffset(bytes);
  if (at == std::string_view::npos) return false;
  std::string_view tag = bytes.substr(at + 1);
  const std::size_t end = tag.find_first_of(" \t\r\n/>");
  // A name cut off by the end of `bytes` cannot be judged, so "<alto" with nothing after it is no
  // match, while "<a:alto >" is.
  if (end == std::string_view::npos) return false;
  tag = tag.substr(0, end);
  const std::size_t colon = tag.find(':');
  if (colon != std::string_view::npos) tag = tag.substr(colon + 1);
  return tag == "alto";
}

ReadOutcome ReadAltoXml(std::string bytes, const std::string& /*file*/) {
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_buffer(bytes.data(), bytes.size());
  if (!parsed) {
    return Refused(std::string("the ALTO file is not well-formed XML: ") + parsed.description() +
                   " at byte " + std::to_string(parsed.offset));
  }
  const pugi::xml_node root = document.document_element();
  const pugi::xml_node page = Descendant(root, "Page");
  if (!page) return Refused("the ALTO file holds no Page");
  const std::string unit = Descendant(root, "MeasurementUnit").text().get();
  Reading reading;
  // 254 tenths of a millimetre make an inch, so a width of 2100 becomes 2480.3 pixels, rounded to
  // 2480 below. In inch1200 four units make a pixel. Other units, or none, keep the scale of 1.
  if (unit == "mm10") reading.scale = kAltoAssumedDpi / 254.0;
  if (unit == "inch1200") reading.scale = kAltoAssumedDpi / 1200.0;
  double width = 0, height = 0;
  // Written as !(width > 0) because from_chars also reads "nan", which would slip through a test
  // for width <= 0.
  if (!NumberOf(page, "WIDTH", &width) || !NumberOf(page, "HEIGHT", &height) || !(width > 0) ||
      !(height > 0)) {
    return Refused("the ALTO Page has no WIDTH and HEIGHT above 0");
  }
  reading.pageWidth = std::round(width * reading.scale);
  reading.pageHeight = std::round(height * reading.scale);
  if (!EnginePageSizeFits(reading.pageWidth, reading.pageHeight)) {
    return Refused("the ALTO Page's size is out of range");
  }
  ReadOutcome outcome;
  reading.outcome = &outcome;
  ReadBlocks(page, reading);
  const pugi::xml_node source = Descendant(root, "sourceImageInformation");
  // Without a sourceImageInformation the search runs on an empty node and yields empty text, so a
  // missing name does not refuse the file.
  outcome.annotation.imageName = FileNameOfPath(Descendant(source, "fileName").text().get());
  // The size is already rounded and range-checked; the cast keeps to_string from writing decimals
  // such as "2480.000000".
  outcome.annotation.imageWidth = std::to_string(static_cast<long long>(reading.pageWidth));
  outcome.annotation.imageHeight = std::to_string(static_cast<long long>(reading.pageHeight));
  outcome.result = ReadResult::kRead;
  outcome.dialect = AnnotationDialect::kAlto;
  return outcome;
}

}  // namespace veld
