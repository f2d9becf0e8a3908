// COCO object-detection JSON for a set of annotations, as layout-detection
// training reads it.
#ifndef VELD_FORMATS_COCO_WRITER_H_
#define VELD_FORMATS_COCO_WRITER_H_

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "formats/coco_categories.h"
#include "model/records.h"
#include "model/status.h"

namespace veld {

// What CocoSet::Add did with the regions of one annotation that it did not
// write as they stand.
struct CocoRegionCounts {
  // Without points, of a type that is not UTF-8, or of a kind that has no
  // category in the set chosen: left out.
  int leftOut = 0;
  int clipped = 0;  // partly outside the image: written as their part inside it
  int outside = 0;  // with no part inside the image: left out
  // Of leftOut, those of a kind with no category in the set chosen, by kind.
  std::map<std::string, int> kindsLeftOut = {};
};

// A set of images with their regions in image pixels, gathered one by one.
class CocoSet {
 public:
  // The categories: by default one per kind of the regions added
  // (CategorySet::OfKinds, worked out when the text is); UseCategories
  // fixes a set (DocLayNet's, a class list), before the first Add, and
  // regions of kinds that have no category in it are left out.
  void UseCategories(CategorySet categories) { fixed_ = std::move(categories); }

  // Adds one image ("images": id from 1 on, file_name the annotation's image
  // name, width and height its stated size) and one entry of "annotations"
  // per region with points and a category: the polygon as the one
  // "segmentation" ring, bbox [x, y, width, height] of its points, its area
  // (shoelace), iscrowd 0.
  //
  // No entry lies outside its image [0, width] x [0, height]: a region with
  // a point outside it is cut to the part inside (the polygon clipped to the
  // image, its new corners rounded to whole pixels, bbox and area those of
  // the part) and counted as clipped; a region of which nothing lies inside
  // - no point, or no area where the region has an area (a box that only
  // touches the image's edge) - is left out and counted as outside. A region
  // with all its points inside is written as it stands.
  //
  // Sets *counts to what became of the regions not written as they stand.
  // Fails, adding nothing and leaving *counts as it was, when a size is no
  // whole number, or when the image name is not well-formed UTF-8, which a
  // JSON file cannot hold.
  Status Add(const ImageAnnotation& annotation, CocoRegionCounts* counts);
  // The whole set as JSON text ("images", "annotations", "categories").
  std::string Text() const;

 private:
  struct Entry {
    std::string kind;               // the region's type name, UTF-8
    std::vector<cv::Point> points;  // within the image
  };
  struct Image {
    std::string fileName;  // well-formed UTF-8
    long long width;
    long long height;
    std::vector<Entry> entries;
  };
  std::vector<Image> images_;
  std::optional<CategorySet> fixed_;
  std::set<std::string> kinds_;  // of the entries
};

}  // namespace veld

#endif  // VELD_FORMATS_COCO_WRITER_H_
