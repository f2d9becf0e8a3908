// YOLO label files, as detection training reads them: one text file per
// image, named by the image's stem, a line "class cx cy w h" per box (the
// class its place in classes.txt from 0, the box's centre and size as
// fractions of the image's width and height), and one classes.txt for the
// whole set.
#ifndef VELD_FORMATS_YOLO_WRITER_H_
#define VELD_FORMATS_YOLO_WRITER_H_

#include <string>

#include "formats/coco_categories.h"
#include "formats/coco_writer.h"
#include "model/records.h"
#include "model/status.h"

namespace veld {

// The label file's name for `annotation`: its image name's stem with
// ".txt" ("page_014.jpg" gives "page_014.txt"). "" when the image has no
// name or its stem would be no plain file name.
std::string YoloLabelFileName(const ImageAnnotation& annotation);

// The label text of `annotation` under `categories`: one line per region
// with points and a category, in region order, the class being the
// category's id less one, the numbers with six decimals. The box is that of
// the region's points cut to the image; a region of which no part is inside
// is left out. Sets *counts as CocoSet::Add does (kinds without a category
// in kindsLeftOut). Fails when a size is no whole number or not positive.
Status BuildYoloLabels(const ImageAnnotation& annotation, const CategorySet& categories,
                       std::string* text, CocoRegionCounts* counts);

// classes.txt: the categories' names in order, one a line.
std::string YoloClassList(const CategorySet& categories);

}  // namespace veld

#endif  // VELD_FORMATS_YOLO_WRITER_H_
