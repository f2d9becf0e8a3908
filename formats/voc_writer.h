// The writer of Pascal VOC annotation files: one box per region.
#ifndef VELD_FORMATS_VOC_WRITER_H_
#define VELD_FORMATS_VOC_WRITER_H_

#include <string>

#include "formats/annotation_writer.h"
#include "model/records.h"
#include "model/status.h"

namespace veld {

// The VOC text of `annotation` (points in image pixels): "filename" the
// image name, "size" its width, height and a depth of 3, and per region
// with points an "object" of "name" its type and "bndbox" the box of its
// points, in the image's pixels as they stand (a box of no width or height,
// a line or a point, one pixel wide or high, as VOC boxes are never empty).
// Fails, naming it, when the image name or a type holds what XML cannot
// hold, or a size is no whole number.
Status BuildVocXml(const ImageAnnotation& annotation, std::string* text);

// BuildVocXml written to `path` by WriteBytesReplacing.
Status WriteVocXml(const ImageAnnotation& annotation, const std::string& path,
                   const ReplaceOptions& replace = ReplaceOptions());

}  // namespace veld

#endif  // VELD_FORMATS_VOC_WRITER_H_
