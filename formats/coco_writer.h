// COCO object-detection JSON for a set of annotations, as layout-detection
// training reads it.
#ifndef VELD_FORMATS_COCO_WRITER_H_
#define VELD_FORMATS_COCO_WRITER_H_

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "model/records.h"
#include "model/status.h"

namespace veld {

// What CocoSet::Add did with the regions of one annotation that it did not
// write as they stand.
struct CocoRegionCounts {
  int leftOut = 0;  // not of the seventeen types, or without points: left out
  int clipped = 0;  // partly outside the image: written as their part inside it
  int outside = 0;  // with no part inside the image: left out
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
  std::string annotations;
  std::vector<std::size_t> annotationEnds;
};

// Makes the part of one image: the image ("images": file_name the
// annotation's image name, width and height its stated size) and one entry
// of "annotations" per region with points whose type is one of the
// seventeen (category ids 1-17 in table order): the polygon as the one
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
// Fails, making nothing and leaving *counts as it was, when a size is no
// whole number, or when the image name is not well-formed UTF-8, which a
// JSON file cannot hold.
Status MakeCocoImagePart(const ImageAnnotation& annotation, CocoImagePart* part,
                         CocoRegionCounts* counts);

// The text of one COCO file, put together piece by piece in the order of
// the file, so that a writer holds no more than one image at a time: Head,
// then Append for each image in turn (its entry goes to the images' text,
// its annotations' to theirs, which the writer keeps apart, for example in
// a file of its own), then Middle, the annotations' text, and Tail. Image
// ids run from 1 in the order of Append, annotation ids from 1 likewise.
// The categories come last, after the annotations, as a fixed list (the
// region types' table), known before the first image. The bytes are those
// of nlohmann::json's dump with an indent of 1 of the whole set.
class CocoText {
 public:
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
  long long imageCount_ = 0;
  long long annotationCount_ = 0;
};

// A set of images with their regions in image pixels, gathered one by one
// and held until Text: for small sets (a batch writes its file as a stream
// instead, through CocoText).
class CocoSet {
 public:
  // Adds one image as MakeCocoImagePart makes it (ids from 1 in the order of
  // Add); fails as it fails, adding nothing.
  Status Add(const ImageAnnotation& annotation, CocoRegionCounts* counts);
  // The whole set as JSON text ("images", "annotations", "categories").
  std::string Text() const;

 private:
  std::vector<CocoImagePart> parts_;
};

}  // namespace veld

#endif  // VELD_FORMATS_COCO_WRITER_H_
