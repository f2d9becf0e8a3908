/*
 * Builds the whole annotation as one string in memory, and only a finished string goes on to the
 * file. Image size and image name are checked before any markup is made, each region's type just
 * before its object is. A failed check therefore returns with the caller's text unassigned and
 * nothing written.
 */
#include "formats/voc_writer.h"

#include <algorithm>

#include "formats/number_text.h"
#include "formats/xml_chars.h"
#include "formats/xml_references.h"

namespace veld {

namespace {

// Only `text` is escaped; `indent` and `name` go out raw, so they must already be valid markup.
std::string Element(const char* indent, const char* name, const std::string& text) {
  return std::string(indent) + "<" + name + ">" + EscapedText(text) + "</" + name + ">\n";
}

}  // namespace

Status BuildVocXml(const ImageAnnotation& annotation, std::string* text) {
  long long width = 0;
  long long height = 0;
  Status status = ParseWholeImageSize(annotation.imageWidth, &width);
  if (status.ok()) status = ParseWholeImageSize(annotation.imageHeight, &height);
  if (status.ok()) status = CheckXmlValue(annotation.imageName, "the image name");
  if (!status.ok()) return status;
  std::string out = "<annotation>\n";
  out += Element("  ", "filename", annotation.imageName);
  out += "  <size>\n";
  out += Element("    ", "width", std::to_string(width));
  out += Element("    ", "height", std::to_string(height));
  out += Element("    ", "depth", "3");
  out += "  </size>\n";
  out += Element("  ", "segmented", "0");
  // Skipped regions still count in `i`, so a message numbers a region by its place in the full
  // list.
  for (std::size_t i = 0; i < annotation.regions.size(); ++i) {
    const Region& region = annotation.regions[i];
    if (region.regionPoints.empty()) continue;
    // Checked apart from the escaping, because EscapedText passes most control characters through
    // unchanged.
    status = CheckXmlValue(region.regionType,
                           "the type of " + RegionForMessage(i, region.regionID));
    if (!status.ok()) return status;
    int xmin = region.regionPoints.front().x, xmax = xmin;
    int ymin = region.regionPoints.front().y, ymax = ymin;
    for (const cv::Point& point : region.regionPoints) {
      xmin = std::min(xmin, point.x);
      xmax = std::max(xmax, point.x);
      ymin = std::min(ymin, point.y);
      ymax = std::max(ymax, point.y);
    }
    // A vertical line at x = 5 gives xmin 5 and xmax 6; left equal, the bounds would be refused by
    // ReadVocXml.
    if (xmax == xmin) ++xmax;
    if (ymax == ymin) ++ymax;
    out += "  <object>\n";
    out += Element("    ", "name", region.regionType);
    out += Element("    ", "pose", "Unspecified");
    out += Element("    ", "truncated", "0");
    out += Element("    ", "difficult", "0");
    out += "    <bndbox>\n";
    out += Element("      ", "xmin", std::to_string(xmin));
    out += Element("      ", "ymin", std::to_string(ymin));
    out += Element("      ", "xmax", std::to_string(xmax));
    out += Element("      ", "ymax", std::to_string(ymax));
    out += "    </bndbox>\n";
    out += "  </object>\n";
  }
  out += "</annotation>\n";
  *text = std::move(out);
  return Status::Ok();
}

Status WriteVocXml(const ImageAnnotation& annotation, const std::string& path,
                   const ReplaceOptions& replace) {
  std::string text;
  const Status built = BuildVocXml(annotation, &text);
  if (!built.ok()) return built;
  return WriteBytesReplacing(path, text, replace);
}

}  // namespace veld
