#include "formats/coco_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "formats/number_text.h"
#include "model/region_types.h"
#include "model/quoted_text.h"

namespace veld {

namespace {

double ShoelaceArea(const std::vector<cv::Point>& points) {
  double twice = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const cv::Point& a = points[i];
    const cv::Point& b = points[(i + 1) % points.size()];
    twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return std::fabs(twice) / 2;
}

}  // namespace

Status CocoSet::Add(const ImageAnnotation& annotation, int* leftOut) {
  Image image;
  Status status = ParseWholeImageSize(annotation.imageWidth, &image.width);
  if (status.ok()) status = ParseWholeImageSize(annotation.imageHeight, &image.height);
  if (!status.ok()) return status;
  image.fileName = annotation.imageName;
  *leftOut = 0;
  for (const Region& region : annotation.regions) {
    if (region.regionPoints.empty() || FindRegionType(region.regionType) == nullptr) {
      ++*leftOut;
      continue;
    }
    image.regions.push_back(region);
  }
  images_.push_back(std::move(image));
  return Status::Ok();
}

std::string CocoSet::Text() const {
  using Json = nlohmann::ordered_json;
  Json images = Json::array();
  Json annotations = Json::array();
  long long annotationId = 1;
  for (std::size_t i = 0; i < images_.size(); ++i) {
    const Image& image = images_[i];
    const long long imageId = static_cast<long long>(i) + 1;
    images.push_back(Json{{"id", imageId},
                          {"file_name", image.fileName},
                          {"width", image.width},
                          {"height", image.height}});
    for (const Region& region : image.regions) {
      const std::vector<cv::Point>& points = region.regionPoints;
      int minX = points.front().x, maxX = minX, minY = points.front().y, maxY = minY;
      Json ring = Json::array();
      for (const cv::Point& point : points) {
        minX = std::min(minX, point.x);
        maxX = std::max(maxX, point.x);
        minY = std::min(minY, point.y);
        maxY = std::max(maxY, point.y);
        ring.push_back(point.x);
        ring.push_back(point.y);
      }
      annotations.push_back(Json{
          {"id", annotationId++},
          {"image_id", imageId},
          {"category_id", FindRegionType(region.regionType)->number},
          {"bbox",
           {minX, minY, static_cast<long long>(maxX) - minX, static_cast<long long>(maxY) - minY}},
          {"segmentation", Json::array({ring})},
          {"area", ShoelaceArea(points)},
          {"iscrowd", 0}});
    }
  }
  Json categories = Json::array();
  for (const RegionTypeEntry& type : kRegionTypes) {
    categories.push_back(
        Json{{"id", type.number}, {"name", type.typeName}, {"supercategory", type.regionClass}});
  }
  const Json set{{"images", images}, {"annotations", annotations}, {"categories", categories}};
  return set.dump(1) + "\n";
}

}  // namespace veld
