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

namespace {

using Json = nlohmann::ordered_json;

// The text of `element` as it stands inside an array of the whole file
// (dumped with an indent of 1 and moved in by the two levels of the object
// and the array), from just after its opening brace: the lines of its
// members, then its closing brace. JSON text holds no raw line end inside a
// string, so every line end is one of the layout's.
std::string MembersText(const Json& element) {
  const std::string dumped = element.dump(1);
  std::string text;
  text.reserve(dumped.size() + dumped.size() / 8);
  for (std::size_t i = 1; i < dumped.size(); ++i) {
    text += dumped[i];
    if (dumped[i] == '\n') text += "  ";
  }
  return text;
}

// The categories of the file, in the order of their ids.
Json Categories(const CategorySet& set) {
  Json categories = Json::array();
  for (const CocoCategory& category : set.categories()) {
    categories.push_back(Json{
        {"id", category.id}, {"name", category.name}, {"supercategory", category.supercategory}});
  }
  return categories;
}

// One annotation entry of `points`, without its ids and its category, which
// come before the rest.
Json AnnotationEntry(const std::vector<cv::Point>& points) {
  const Box box = BoxOf(points);
  Json ring = Json::array();
  for (const cv::Point& point : points) {
    ring.push_back(point.x);
    ring.push_back(point.y);
  }
  return Json{{"bbox", {box.minX, box.minY, box.maxX - box.minX, box.maxY - box.minY}},
              {"segmentation", Json::array({ring})},
              {"area", ShoelaceArea(points)},
              {"iscrowd", 0}};
}

}  // namespace

Status MakeCocoImagePart(const ImageAnnotation& annotation, const CategorySet* fixed,
                         CocoImagePart* part, CocoRegionCounts* counts) {
  long long width = 0, height = 0;
  Status status = ParseWholeImageSize(annotation.imageWidth, &width);
  if (status.ok()) status = ParseWholeImageSize(annotation.imageHeight, &height);
  if (!status.ok()) return status;
  const std::size_t invalid = FirstInvalidUtf8(annotation.imageName);
  if (invalid != annotation.imageName.size()) {
    return Status::Malformed("the image name is not well-formed UTF-8 (at its byte " +
                             std::to_string(invalid + 1) +
                             "), and a JSON file holds UTF-8 text only");
  }
  CocoImagePart made;
  // Every text is well-formed UTF-8 (the name is checked above, the category
  // names are the table's), so no dump can throw.
  made.image =
      MembersText(Json{{"file_name", annotation.imageName}, {"width", width}, {"height", height}});
  CocoRegionCounts counted;
  const auto add = [&made](const std::string& kind, const std::vector<cv::Point>& points) {
    const auto known = std::find(made.kinds.begin(), made.kinds.end(), kind);
    made.annotationKinds.push_back(static_cast<int>(known - made.kinds.begin()));
    if (known == made.kinds.end()) made.kinds.push_back(kind);
    made.annotations += MembersText(AnnotationEntry(points));
    made.annotationEnds.push_back(made.annotations.size());
  };
  for (const Region& region : annotation.regions) {
    // A type JSON cannot hold has no category's name.
    if (region.regionPoints.empty() || !IsUtf8(region.regionType)) {
      ++counted.leftOut;
      continue;
    }
    if (fixed != nullptr && fixed->IdOf(region.regionType) == 0) {
      ++counted.leftOut;
      ++counted.kindsLeftOut[region.regionType];
      continue;
    }
    const Box box = BoxOf(region.regionPoints);
    if (Inside(box, width, height)) {
      add(region.regionType, region.regionPoints);
      continue;
    }
    const std::vector<cv::Point> inside = ClipToImage(region.regionPoints, width, height);
    if (inside.empty() || (box.HasExtent() && !BoxOf(inside).HasExtent())) {
      ++counted.outside;
      continue;
    }
    ++counted.clipped;
    add(region.regionType, inside);
  }
  *part = std::move(made);
  *counts = counted;
  return Status::Ok();
}

std::string CocoText::Head() { return "{\n \"images\": ["; }

void CocoText::Append(const CocoImagePart& part, std::string* images, std::string* annotations) {
  const long long imageId = ++imageCount_;
  const std::string id = std::to_string(imageId);
  *images += (imageId == 1 ? "\n  {\n   \"id\": " : ",\n  {\n   \"id\": ") + id + "," + part.image;
  std::size_t begin = 0;
  std::vector<std::string> categories;  // of the part's kinds, as text
  for (const std::string& kind : part.kinds) {
    categories.push_back(std::to_string(categories_.Take(kind)));
  }
  for (std::size_t k = 0; k < part.annotationEnds.size(); ++k) {
    const std::size_t end = part.annotationEnds[k];
    const long long annotationId = ++annotationCount_;
    *annotations += annotationId == 1 ? "\n  {\n   \"id\": " : ",\n  {\n   \"id\": ";
    *annotations += std::to_string(annotationId);
    *annotations += ",\n   \"image_id\": ";
    *annotations += id;
    *annotations += ",\n   \"category_id\": ";
    *annotations += categories[part.annotationKinds[k]];
    *annotations += ',';
    annotations->append(part.annotations, begin, end - begin);
    begin = end;
  }
}

std::string CocoText::Middle() const {
  return std::string(imageCount_ > 0 ? "\n ]" : "]") + ",\n \"annotations\": [";
}

std::string CocoText::Tail() const {
  // The categories as a member of the file's object: the dump of an object
  // of that member alone, from after its opening brace to its closing one.
  return std::string(annotationCount_ > 0 ? "\n ]" : "]") + "," +
         Json{{"categories", Categories(categories_)}}.dump(1).substr(1) + "\n";
}

Status CocoSet::Add(const ImageAnnotation& annotation, CocoRegionCounts* counts) {
  CocoImagePart part;
  const Status status = MakeCocoImagePart(annotation, fixed_ ? &*fixed_ : nullptr, &part, counts);
  if (status.ok()) parts_.push_back(std::move(part));
  return status;
}

std::string CocoSet::Text() const {
  CocoText text(fixed_ ? *fixed_ : CategorySet::OfKinds({}));
  std::string images = CocoText::Head(), annotations;
  for (const CocoImagePart& part : parts_) text.Append(part, &images, &annotations);
  return images + text.Middle() + annotations + text.Tail();
}

}  // namespace veld
