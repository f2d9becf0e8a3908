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

// One image of a COCO file and its annotations, as JSON text in the file's
// layout, made before the ids are known: the text of the image entry and of
// each annotation entry after its ids. Made by any thread, in any order; the
// ids are given when it takes its place (CocoText::Append), so that a batch
// can make them in parallel and still number them in input order.
struct CocoImagePart {
  std::string image;  // the image entry after its "id"
  // Each annotation entry after its "image_id", one after the other, entry
  // k ending at annotationEnds[k]: one block for all, which the thread that
  // takes the part frees at once.
  // Each entry's text starts after its "category_id", which the taker
  // gives: entry k is of the kind kinds[annotationKinds[k]] (a region type's
  // name, well-formed UTF-8), so that a kind is given its id in the order
  // the parts are taken, not the order the workers make them.
  std::string annotations;
  std::vector<std::size_t> annotationEnds;
  std::vector<std::string> kinds;    // each once, in the order of the regions
  std::vector<int> annotationKinds;  // one per entry
};

// Makes the part of one image: the image ("images": file_name the
// annotation's image name, width and height its stated size) and one entry
// of "annotations" per region with points and a category - every kind's
// with `fixed` null, else of a kind with a category in *fixed -: the kind
// named (CocoImagePart::kinds), the polygon as the one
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
// Sets *counts to what became of the regions not written as they stand,
// those of a kind with no category in *fixed by kind.
// Fails, making nothing and leaving *counts as it was, when a size is no
// whole number, or when the image name is not well-formed UTF-8, which a
// JSON file cannot hold.
Status MakeCocoImagePart(const ImageAnnotation& annotation, const CategorySet* fixed,
                         CocoImagePart* part, CocoRegionCounts* counts);

// The text of one COCO file, put together piece by piece in the order of
// the file, so that a writer holds no more than one image at a time: Head,
// then Append for each image in turn (its entry goes to the images' text,
// its annotations' to theirs, which the writer keeps apart, for example in
// a file of its own), then Middle, the annotations' text, and Tail. Image
// ids run from 1 in the order of Append, annotation ids from 1 likewise.
// Each entry's category is the id `categories` gives its kind
// (CategorySet::Take): an open set numbers the kinds it does not hold yet
// in the order Append meets them. The categories come last, after the
// annotations, when every kind is known. The bytes are those of
// nlohmann::json's dump with an indent of 1 of the whole set.
class CocoText {
 public:
  explicit CocoText(CategorySet categories) : categories_(std::move(categories)) {}

  static std::string Head();
  // Appends the image entry of `part` to *images and its annotation entries
  // to *annotations, each with the separator before it.
  void Append(const CocoImagePart& part, std::string* images, std::string* annotations);
  // What closes the images and opens the annotations.
  std::string Middle() const;
  // What closes the annotations: the categories and the end of the file.
  std::string Tail() const;

  long long images() const { return imageCount_; }

 private:
  CategorySet categories_;
  long long imageCount_ = 0;
  long long annotationCount_ = 0;
};

// A set of images with their regions in image pixels, gathered one by one
// and held until Text: for small sets (a batch writes its file as a stream
// instead, through CocoText).
class CocoSet {
 public:
  // The categories: by default one per kind of the regions added
  // (CategorySet::OfKinds, the kinds beyond its fixed ones in the order they
  // first come in the images added); UseCategories
  // fixes a set (DocLayNet's, a class list), before the first Add, and
  // regions of kinds that have no category in it are left out.
  void UseCategories(CategorySet categories) { fixed_ = std::move(categories); }

  // Adds one image as MakeCocoImagePart makes it (ids from 1 in the order of
  // Add); fails as it fails, adding nothing.
  Status Add(const ImageAnnotation& annotation, CocoRegionCounts* counts);
  // The whole set as JSON text ("images", "annotations", "categories").
  std::string Text() const;

 private:
  std::vector<CocoImagePart> parts_;
  std::optional<CategorySet> fixed_;
};

}  // namespace veld

#endif  // VELD_FORMATS_COCO_WRITER_H_
