// The reader of COCO object-detection JSON files: each image of the file
// becomes the annotation of a page, so that COCO files can be merged and
// turned into the other formats.
#ifndef VELD_FORMATS_COCO_READER_H_
#define VELD_FORMATS_COCO_READER_H_

#include <string>
#include <string_view>
#include <vector>

#include "model/records.h"
#include "model/status.h"

namespace veld {

// Whether `bytes` (a file's first bytes, or all of them) hold a JSON object:
// the first byte after a byte-order mark and JSON's white space is "{". An
// annotation file of XML begins with "<" there. Parses nothing.
bool IsCocoJson(std::string_view bytes);

// Reads the COCO file of `bytes` into one annotation per entry of "images",
// in the file's order: imageName its file_name, imageWidth and imageHeight
// its width and height as whole numbers in decimal, and a region per
// annotation entry of that image, in the file's order, typed by the name of
// its category in "categories" (a name of the seventeen types reads back as
// that type; another is kept as it is, a type the formats keep or leave out
// as they do any other), with the points of its segmentation (a region per
// polygon ring; fractions of pixels truncated toward zero), or of its bbox
// as a box when it has no polygon (none, or a run-length mask). Region ids
// are left unset, for the caller to number.
// Refused, naming the entry, when the text is no JSON object, an image has
// no whole id or no file_name, two images have the same id, an annotation is
// for an image id the file does not list or of a category it does not
// list, or a number is no number or lies beyond kMaxCoordinate. Whole
// numbers only for ids and sizes. *pages is set only on success.
Status ReadCocoFile(const std::string& bytes, std::vector<ImageAnnotation>* pages);

}  // namespace veld

#endif  // VELD_FORMATS_COCO_READER_H_
