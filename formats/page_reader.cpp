#include "formats/page_reader.h"

#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>

#include "formats/page_document.h"
#include "formats/page_reading_order.h"
#include "formats/page_types.h"
#include "model/file_name.h"
#include "model/quoted_text.h"

namespace veld {

namespace {

ReadOutcome Refused(std::string reason) {
  ReadOutcome outcome;
  outcome.reason = std::move(reason);
  return outcome;
}

std::string Describe(const PageDocument& document, const pugi::xml_node& region) {
  std::string text = QuoteForMessage(std::string(LocalName(region)));
  const pugi::xml_attribute id = region.attribute("id");
  if (id) text += " " + QuoteForMessage(document.Value(id));
  return text;
}

}  // namespace

ReadOutcome ReadPageXml(std::string bytes, const std::string& path) {
  // The bytes are kept as they are for a later lossless save (PageSource);
  // the parse works in pugixml's own copy of them.
  const auto kept = std::make_shared<const std::string>(std::move(bytes));
  PageDocument document;
  const Status parsed = document.ParseForValues(*kept);
  if (!parsed.ok()) return Refused(parsed.reason());
  const pugi::xml_node page = document.page();

  ReadOutcome outcome;
  ImageAnnotation& annotation = outcome.annotation;
  annotation.imageName = FileNameOfPath(document.Value(page, "imageFilename"));
  annotation.imageWidth = document.Value(page, "imageWidth");
  annotation.imageHeight = document.Value(page, "imageHeight");
  const std::string file = CanonicalFilePath(path);
  const std::vector<pugi::xml_node> regions = PageRegionElements(page);
  annotation.regions.reserve(regions.size());
  for (std::size_t i = 0; i < regions.size(); ++i) {
    const pugi::xml_node element = regions[i];
    Region region;
    region.regionType = PageTypeName(LocalName(element), document.Value(element, "type"),
                                     document.Value(element, "custom"));
    region.regionID = std::to_string(i);
    const Status points = ReadPagePoints(document, element, &region.regionPoints);
    if (!points.ok()) {
      return Refused("the region " + Describe(document, element) + ": " + points.reason());
    }
    if (region.regionPoints.empty()) ++outcome.leftOut.withoutPoints;
    region.pageSource =
        std::make_shared<const PageSource>(PageSource{file, static_cast<int>(i), kept});
    annotation.regions.push_back(std::move(region));
  }
  // The order by the regions' ids; the first region of an id is the one
  // that id names.
  std::unordered_map<std::string, int> positions;
  for (std::size_t i = 0; i < regions.size(); ++i) {
    positions.emplace(document.Value(regions[i], "id"), static_cast<int>(i));
  }
  annotation.readingOrder = ReadPageReadingOrder(document, page, [&](const std::string& id) {
    const auto found = positions.find(id);
    return found != positions.end() ? found->second : -1;
  });
  annotation.readingOrderRegions = annotation.regions.size();
  outcome.result = ReadResult::kRead;
  outcome.dialect = AnnotationDialect::kPage;
  return outcome;
}

int FindPageImage(const std::vector<std::string>& imageNames, const std::string& imageName) {
  for (std::size_t k = 0; k < imageNames.size(); ++k) {
    if (imageNames[k] == imageName) return static_cast<int>(k);
  }
  if (imageName.empty() || imageName.find('.') != std::string::npos) return -1;
  for (std::size_t k = 0; k < imageNames.size(); ++k) {
    const std::string& name = imageNames[k];
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && name.compare(0, dot, imageName) == 0 &&
        dot == imageName.size()) {
      return static_cast<int>(k);
    }
  }
  return -1;
}

}  // namespace veld
