/*
 * Parses a whole COCO file into memory, then walks its lists in the order their references need:
 * categories by id, images by id, and last the annotations, which are resolved through the two
 * maps filled before. Each annotation's polygons become regions of the page its image id leads to.
 * The pages grow in a local vector that is handed over at the very end, so an early return leaves
 * the caller's pages untouched.
 */
#include "formats/coco_reader.h"

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "model/coordinate_range.h"
#include "model/quoted_text.h"

namespace veld {

namespace {

using Json = nlohmann::json;

// The whole number at `key` of `object`; false for none, a fraction or a
// text.
bool WholeNumber(const Json& object, const char* key, long long* value) {
  const auto found = object.find(key);
  if (found == object.end()) return false;
  if (found->is_number_integer()) {
    *value = found->get<long long>();
    return true;
  }
  if (found->is_number_float()) {
    const double number = found->get<double>();
    // A float counts when it has no fraction: 3.0 reads as 3, 3.5 is turned down. The limit 9e15
    // lies just under 2^53, up to which a double holds every whole number exactly, and it keeps
    // the cast in range.
    if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 9e15) {
      *value = static_cast<long long>(number);
      return true;
    }
  }
  return false;
}

// A coordinate of a COCO file: a JSON number, truncated toward zero as the
// other formats truncate fractions, within kMaxCoordinate.
bool Coordinate(const Json& number, int* value) {
  if (!number.is_number()) return false;
  const double truncated = std::trunc(number.get<double>());
  // Tested while still a double, because casting a value outside int's range is undefined.
  // Truncation comes first, so -0.7 is 0 by now.
  if (!std::isfinite(truncated) || std::fabs(truncated) > kMaxCoordinate) return false;
  *value = static_cast<int>(truncated);
  return true;
}

std::string Entry(const char* what, long long id) {
  return std::string(what) + " id " + std::to_string(id);
}

// The polygons of an annotation entry: its segmentation rings, or else its
// bbox as a box. Fails with the reason on a number that is none.
Status PolygonsOf(const Json& annotation, std::vector<std::vector<cv::Point>>* polygons) {
  const auto segmentation = annotation.find("segmentation");
  // A run-length mask is an object, not an array, and so falls through to the bbox.
  if (segmentation != annotation.end() && segmentation->is_array()) {
    for (const Json& ring : *segmentation) {
      if (!ring.is_array()) return Status::Malformed("a segmentation ring is no list of numbers");
      std::vector<cv::Point> points;
      // Takes the numbers in pairs and stops before a lone last one: of five, i is 0 and 2, and
      // the fifth is left to the parity check below. A bad number in a full pair is thus reported
      // before the odd count.
      for (std::size_t i = 0; i + 1 < ring.size(); i += 2) {
        cv::Point point;
        if (!Coordinate(ring[i], &point.x) || !Coordinate(ring[i + 1], &point.y)) {
          return Status::Malformed("the point " + std::to_string(i / 2 + 1) +
                                   " of its segmentation is no coordinate");
        }
        points.push_back(point);
      }
      if (ring.size() % 2 != 0) return Status::Malformed("a segmentation ring has an odd count");
      // An empty ring adds no polygon, so a segmentation of empty rings alone still falls back to
      // the bbox.
      if (!points.empty()) polygons->push_back(std::move(points));
    }
    if (!polygons->empty()) return Status::Ok();
  }
  const auto bbox = annotation.find("bbox");
  // With neither polygon nor bbox the list stays empty, and the annotation yields no region
  // without being an error.
  if (bbox == annotation.end()) return Status::Ok();
  int x = 0, y = 0, width = 0, height = 0;
  if (!bbox->is_array() || bbox->size() != 4 || !Coordinate((*bbox)[0], &x) ||
      !Coordinate((*bbox)[1], &y) || !Coordinate((*bbox)[2], &width) ||
      !Coordinate((*bbox)[3], &height)) {
    return Status::Malformed("its bbox is not four coordinates");
  }
  // From the top left corner along the top edge and round: [10, 20, 30, 40] gives (10,20),
  // (40,20), (40,60), (10,60).
  polygons->push_back({{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}});
  return Status::Ok();
}

}  // namespace

bool IsCocoJson(std::string_view bytes) {
  std::size_t at = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  while (at < bytes.size() &&
         (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\n' || bytes[at] == '\r')) {
    ++at;
  }
  return at < bytes.size() && bytes[at] == '{';
}

Status ReadCocoFile(const std::string& bytes, std::vector<ImageAnnotation>* pages) {
  const std::size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  // Without exceptions a syntax error yields a discarded value, which is no object either, so the
  // one check below covers both bad syntax and another top-level type.
  const Json set = Json::parse(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end(),
                               nullptr, /*allow_exceptions=*/false);
  if (!set.is_object()) return Status::Malformed("the file is no well-formed JSON object");
  // Null for a missing key and for a value that is no array. The pointer leads into `set`, which
  // outlives its uses here.
  const auto listOf = [&](const char* key) {
    const auto found = set.find(key);
    return found != set.end() && found->is_array() ? &*found : nullptr;
  };
  const Json* images = listOf("images");
  if (images == nullptr) return Status::Malformed("the file has no list of \"images\"");

  std::map<long long, std::string> categories;
  if (const Json* list = listOf("categories")) {
    for (const Json& category : *list) {
      long long id = 0;
      const auto name = category.is_object() ? category.find("name") : category.end();
      if (!category.is_object() || !WholeNumber(category, "id", &id) || name == category.end() ||
          !name->is_string()) {
        return Status::Malformed("a category has no whole id or no name");
      }
      categories[id] = name->get<std::string>();
    }
  }

  std::vector<ImageAnnotation> read;
  std::unordered_map<long long, std::size_t> pageOfImage;
  for (const Json& image : *images) {
    long long id = 0, width = 0, height = 0;
    if (!image.is_object() || !WholeNumber(image, "id", &id)) {
      // Each image accepted so far has added one page, so the size plus one is this entry's place
      // in the list, from 1.
      return Status::Malformed("the image " + std::to_string(read.size() + 1) +
                               " of the list has no whole id");
    }
    const auto name = image.find("file_name");
    if (name == image.end() || !name->is_string()) {
      return Status::Malformed("the " + Entry("image", id) + " has no file_name");
    }
    if (!WholeNumber(image, "width", &width) || !WholeNumber(image, "height", &height)) {
      return Status::Malformed("the " + Entry("image", id) + " has no whole width and height");
    }
    // The size before push_back is the index the new page will get: 0 for the first, 1 for the
    // second. For a repeated id emplace changes nothing, so `earlier` still leads to the first
    // page, whose name the message needs.
    const auto [earlier, added] = pageOfImage.emplace(id, read.size());
    if (!added) {
      return Status::Refused(
          "the " + Entry("image", id) + " is given twice, to " +
          QuoteForMessage(read[earlier->second].imageName) + " and to " +
          QuoteForMessage(name->get<std::string>()));
    }
    ImageAnnotation page;
    page.imageName = name->get<std::string>();
    page.imageWidth = std::to_string(width);
    page.imageHeight = std::to_string(height);
    read.push_back(std::move(page));
  }

  if (const Json* annotations = listOf("annotations")) {
    std::size_t position = 0;
    for (const Json& annotation : *annotations) {
      ++position;
      // The annotation's own id serves messages only. WholeNumber leaves it alone when it finds
      // none, so the entry is then named by its position, from 1.
      long long id = static_cast<long long>(position), imageId = 0, categoryId = 0;
      if (annotation.is_object()) WholeNumber(annotation, "id", &id);
      const std::string entry = "the " + Entry("annotation", id);
      if (!annotation.is_object() || !WholeNumber(annotation, "image_id", &imageId)) {
        return Status::Malformed(entry + " has no whole image_id");
      }
      const auto page = pageOfImage.find(imageId);
      if (page == pageOfImage.end()) {
        return Status::Refused(entry + " is for the " + Entry("image", imageId) +
                               ", which the file does not list");
      }
      if (!WholeNumber(annotation, "category_id", &categoryId)) {
        return Status::Malformed(entry + " has no whole category_id");
      }
      const auto category = categories.find(categoryId);
      if (category == categories.end()) {
        return Status::Refused(entry + " is of the " + Entry("category", categoryId) +
                               ", which the file does not list");
      }
      std::vector<std::vector<cv::Point>> polygons;
      const Status points = PolygonsOf(annotation, &polygons);
      if (!points.ok()) return Status::Malformed(entry + ": " + points.reason());
      // One annotation with three rings gives three regions of the same type.
      for (std::vector<cv::Point>& polygon : polygons) {
        Region region;
        region.regionType = category->second;
        region.regionPoints = std::move(polygon);
        read[page->second].regions.push_back(std::move(region));
      }
    }
  }
  *pages = std::move(read);
  return Status::Ok();
}

}  // namespace veld
