#include "formats/coco_writer.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "formats/number_text.h"
#include "model/utf8_text.h"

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

// The box of a region's points, in 64 bits: the span of two coordinates far
// apart does not fit an int.
struct Box {
  long long minX, minY, maxX, maxY;
  bool HasExtent() const { return maxX > minX && maxY > minY; }
};

Box BoxOf(const std::vector<cv::Point>& points) {
  Box box{points.front().x, points.front().y, points.front().x, points.front().y};
  for (const cv::Point& point : points) {
    box.minX = std::min<long long>(box.minX, point.x);
    box.maxX = std::max<long long>(box.maxX, point.x);
    box.minY = std::min<long long>(box.minY, point.y);
    box.maxY = std::max<long long>(box.maxY, point.y);
  }
  return box;
}

// One side of the image, as the half-plane the clip keeps: x >= 0, x <= width,
// y >= 0 or y <= height.
struct Side {
  bool vertical;  // a bound on x (else on y)
  bool upper;     // the bound is a largest value (else a smallest)
  double bound;

  double Along(const cv::Point2d& p) const { return vertical ? p.x : p.y; }
  bool Keeps(const cv::Point2d& p) const { return upper ? Along(p) <= bound : Along(p) >= bound; }
  // Where the edge from `a` to `b`, which has one end on either side, meets it.
  cv::Point2d Crossing(const cv::Point2d& a, const cv::Point2d& b) const {
    const double t = (bound - Along(a)) / (Along(b) - Along(a));
    cv::Point2d p = a + (b - a) * t;
    (vertical ? p.x : p.y) = bound;  // exactly on the side, whatever the rounding
    return p;
  }
};

// The polygon `points` clipped to [0, width] x [0, height] (Sutherland and
// Hodgman: one side at a time, which is exact for a convex window and any
// polygon), its points rounded to whole pixels, which keeps them inside, as
// the bounds are whole; a point repeated at once is given once. Empty when
// no part of the polygon is inside.
std::vector<cv::Point> ClipToImage(const std::vector<cv::Point>& points, long long width,
                                   long long height) {
  std::vector<cv::Point2d> ring(points.begin(), points.end());
  const Side sides[] = {{true, false, 0},
                        {true, true, static_cast<double>(width)},
                        {false, false, 0},
                        {false, true, static_cast<double>(height)}};
  for (const Side& side : sides) {
    std::vector<cv::Point2d> kept;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const cv::Point2d& from = ring[(i + ring.size() - 1) % ring.size()];
      const cv::Point2d& to = ring[i];
      if (side.Keeps(to)) {
        if (!side.Keeps(from)) kept.push_back(side.Crossing(from, to));
        kept.push_back(to);
      } else if (side.Keeps(from)) {
        kept.push_back(side.Crossing(from, to));
      }
    }
    ring = std::move(kept);
  }
  std::vector<cv::Point> clipped;
  for (const cv::Point2d& point : ring) {
    const cv::Point whole(static_cast<int>(std::lround(point.x)),
                          static_cast<int>(std::lround(point.y)));
    if (clipped.empty() || clipped.back() != whole) clipped.push_back(whole);
  }
  while (clipped.size() > 1 && clipped.back() == clipped.front()) clipped.pop_back();
  return clipped;
}

bool Inside(const Box& box, long long width, long long height) {
  return box.minX >= 0 && box.minY >= 0 && box.maxX <= width && box.maxY <= height;
}

}  // namespace

Status CocoSet::Add(const ImageAnnotation& annotation, CocoRegionCounts* counts) {
  Image image;
  Status status = ParseWholeImageSize(annotation.imageWidth, &image.width);
  if (status.ok()) status = ParseWholeImageSize(annotation.imageHeight, &image.height);
  if (!status.ok()) return status;
  const std::size_t invalid = FirstInvalidUtf8(annotation.imageName);
  if (invalid != annotation.imageName.size()) {
    return Status::Malformed("the image name is not well-formed UTF-8 (at its byte " +
                             std::to_string(invalid + 1) +
                             "), and a JSON file holds UTF-8 text only");
  }
  image.fileName = annotation.imageName;
  CocoRegionCounts counted;
  for (const Region& region : annotation.regions) {
    // A type JSON cannot hold has no category's name.
    if (region.regionPoints.empty() || !IsUtf8(region.regionType)) {
      ++counted.leftOut;
      continue;
    }
    if (fixed_ && fixed_->IdOf(region.regionType) == 0) {
      ++counted.leftOut;
      ++counted.kindsLeftOut[region.regionType];
      continue;
    }
    const std::string& type = region.regionType;
    const Box box = BoxOf(region.regionPoints);
    if (Inside(box, image.width, image.height)) {
      image.entries.push_back({type, region.regionPoints});
      continue;
    }
    std::vector<cv::Point> part = ClipToImage(region.regionPoints, image.width, image.height);
    if (part.empty() || (box.HasExtent() && !BoxOf(part).HasExtent())) {
      ++counted.outside;
      continue;
    }
    ++counted.clipped;
    image.entries.push_back({type, std::move(part)});
  }
  for (const Entry& entry : image.entries) kinds_.insert(entry.kind);
  images_.push_back(std::move(image));
  *counts = counted;
  return Status::Ok();
}

std::string CocoSet::Text() const {
  using Json = nlohmann::ordered_json;
  const CategorySet set = fixed_ ? *fixed_ : CategorySet::OfKinds(kinds_);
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
    for (const Entry& entry : image.entries) {
      const Box box = BoxOf(entry.points);
      Json ring = Json::array();
      for (const cv::Point& point : entry.points) {
        ring.push_back(point.x);
        ring.push_back(point.y);
      }
      annotations.push_back(
          Json{{"id", annotationId++},
               {"image_id", imageId},
               {"category_id", set.IdOf(entry.kind)},
               {"bbox", {box.minX, box.minY, box.maxX - box.minX, box.maxY - box.minY}},
               {"segmentation", Json::array({ring})},
               {"area", ShoelaceArea(entry.points)},
               {"iscrowd", 0}});
    }
  }
  Json categories = Json::array();
  for (const CocoCategory& category : set.categories()) {
    categories.push_back(Json{{"id", category.id},
                              {"name", category.name},
                              {"supercategory", category.supercategory}});
  }
  const Json whole{{"images", images}, {"annotations", annotations}, {"categories", categories}};
  // Every text is well-formed UTF-8 (Add refuses a name that is not and
  // leaves out a type that is not; a class list refuses one), so the dump
  // cannot throw.
  return whole.dump(1) + "\n";
}

}  // namespace veld
