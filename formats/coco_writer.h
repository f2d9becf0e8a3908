// COCO object-detection JSON for a set of annotations, as layout-detection
// training reads it.
#ifndef VELD_FORMATS_COCO_WRITER_H_
#define VELD_FORMATS_COCO_WRITER_H_

#include <string>
#include <vector>

#include "model/records.h"
#include "model/status.h"

namespace veld {

// A set of images with their regions in image pixels, gathered one by one.
class CocoSet {
 public:
  // Adds one image ("images": id from 1 on, file_name the annotation's image
  // name, width and height its stated size) and one entry of "annotations"
  // per region with points whose type is one of the seventeen (category ids
  // 1-17 in table order): bbox [x, y, width, height] of its points, the
  // polygon as the one "segmentation" ring, its area (shoelace), iscrowd 0.
  // Returns how many regions were left out, not being of the seventeen types
  // or without points. Fails, adding nothing, when a size is no whole
  // number.
  Status Add(const ImageAnnotation& annotation, int* leftOut);
  // The whole set as JSON text ("images", "annotations", "categories").
  std::string Text() const;

 private:
  struct Image {
    std::string fileName;
    long long width;
    long long height;
    std::vector<Region> regions;
  };
  std::vector<Image> images_;
};

}  // namespace veld

#endif  // VELD_FORMATS_COCO_WRITER_H_
