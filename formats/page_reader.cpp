#include "formats/page_reader.h"

#include <algorithm>
#include <cstring>
#include <forward_list>
#include <functional>
#include <memory>
#include <string_view>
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

// What a region's reading needs of its element, found in one walk of its
// attributes and one of its children: the first attribute of each name, as
// pugixml's attribute() finds it, and the first "Coords" child element, as
// ChildByLocalName does.
struct RegionElementParts {
  pugi::xml_attribute id;
  pugi::xml_attribute type;
  pugi::xml_attribute custom;
  pugi::xml_node coords;
};

RegionElementParts PartsOf(const pugi::xml_node& element) {
  RegionElementParts parts;
  for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
    // Told by the first letter before the whole name.
    const char* name = a.name();
    if (name[0] == 'i' && !parts.id && name[1] == 'd' && name[2] == '\0') {
      parts.id = a;
    } else if (name[0] == 't' && !parts.type && std::strcmp(name, "type") == 0) {
      parts.type = a;
    } else if (name[0] == 'c' && !parts.custom && std::strcmp(name, "custom") == 0) {
      parts.custom = a;
    }
  }
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element && LocalName(child) == "Coords") {
      parts.coords = child;
      break;
    }
  }
  return parts;
}

}  // namespace

ReadOutcome ReadPageXml(std::string bytes, const std::string& path) {
  return ReadPageBytes(std::move(bytes), CanonicalFilePath(path));
}

ReadOutcome ReadPageBytes(std::string bytes, const std::string& file) {
  // The bytes are kept as they are for a later lossless save (PageSource);
  // the parse works in pugixml's own copy of them.
  const auto kept = std::make_shared<const std::string>(std::move(bytes));
  PageDocument document;
  const Status parsed = document.ParseForValues(*kept);
  if (!parsed.ok()) return Refused(parsed.reason());
  return ReadParsedPage(document, kept, file);
}

ReadOutcome ReadParsedPage(const PageDocument& document,
                           const std::shared_ptr<const std::string>& kept,
                           const std::string& file) {
  const pugi::xml_node page = document.page();

  ReadOutcome outcome;
  ImageAnnotation& annotation = outcome.annotation;
  annotation.imageName = FileNameOfPath(document.Value(page, "imageFilename"));
  annotation.imageWidth = document.Value(page, "imageWidth");
  annotation.imageHeight = document.Value(page, "imageHeight");
  const std::vector<pugi::xml_node> regions = PageRegionElements(page);
  annotation.regions.reserve(regions.size());
  // The regions' sources in one block, each region holding its own.
  const auto sources = std::make_shared<std::vector<PageSource>>(regions.size());
  const auto sharedFile = std::make_shared<const std::string>(file);
  std::string typeText;
  std::string customText;
  // The regions' ids with their positions, for the reading order: the
  // first region of an id is the one that id names. Ids with a reference
  // expanded, which few files have, are kept in a list, which takes no
  // memory until one is added and never moves one.
  std::vector<std::pair<std::string_view, int>> positions;
  positions.reserve(regions.size());
  std::forward_list<std::string> expandedIds;
  std::string expandedId;
  for (std::size_t i = 0; i < regions.size(); ++i) {
    const pugi::xml_node element = regions[i];
    const RegionElementParts parts = PartsOf(element);
    std::string_view id = document.ValueView(parts.id, &expandedId);
    if (id.data() == expandedId.data()) id = expandedIds.emplace_front(std::move(expandedId));
    positions.emplace_back(id, static_cast<int>(i));
    Region region;
    region.regionType = PageTypeName(LocalName(element), document.ValueView(parts.type, &typeText),
                                     document.ValueView(parts.custom, &customText));
    region.regionID = std::to_string(i);
    const Status points = ReadCoordsPoints(document, parts.coords, &region.regionPoints);
    if (!points.ok()) {
      return Refused("the region " + Describe(document, element) + ": " + points.reason());
    }
    if (region.regionPoints.empty()) ++outcome.leftOut.withoutPoints;
    PageSource& source = (*sources)[i];
    source = PageSource{sharedFile, static_cast<int>(i), kept};
    region.pageSource = std::shared_ptr<const PageSource>(sources, &source);
    annotation.regions.push_back(std::move(region));
  }
  // The order by the regions' ids, sorted when the file's order names its
  // first region: by id, and for an id by position, as a stable sort by id
  // leaves them, without its buffer.
  bool sorted = false;
  annotation.readingOrder = ReadPageReadingOrder(document, page, [&](const std::string& id) {
    if (!sorted) {
      sorted = true;
      std::sort(positions.begin(), positions.end());
    }
    const auto found = std::lower_bound(
        positions.begin(), positions.end(), std::string_view(id),
        [](const auto& entry, std::string_view wanted) { return entry.first < wanted; });
    return found != positions.end() && found->first == id ? found->second : -1;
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
