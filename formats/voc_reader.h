// Pascal VOC annotation files ("annotation" with "filename", "size" and an
// "object" with a "bndbox" per box), as detection training sets hold them.
#ifndef VELD_FORMATS_VOC_READER_H_
#define VELD_FORMATS_VOC_READER_H_

#include <string>
#include <string_view>

#include "formats/read_outcome.h"

namespace veld {

// Whether `bytes` hold a VOC file: XML whose root is "annotation" with a
// "size" child or an "object" with a "bndbox", and with neither the
// "imagesize" nor an object's "polygon" of the polygon dialect, which has
// the same root. Told by content, whatever the order of the children.
bool IsVocXml(std::string_view bytes);

// Reads a VOC file: the image name of "filename" (its file name only), the
// size of "size/width" and "size/height", and per "object" a region of
// type "name" whose four points are the corners of its "bndbox", clockwise
// from (xmin, ymin). Numbers are read as ParseCoordinate reads them.
// Refused, naming the object, when a box lacks a bound, a bound is no
// number, or xmax <= xmin or ymax <= ymin (a box of no extent).
ReadOutcome ReadVocXml(const std::string& bytes);

}  // namespace veld

#endif  // VELD_FORMATS_VOC_READER_H_
