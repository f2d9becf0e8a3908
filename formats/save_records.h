// The pure record conversions of the save command: numbering the regions of
// each image and turning annotations into the records the writer
// prints.
#ifndef VELD_FORMATS_SAVE_RECORDS_H_
#define VELD_FORMATS_SAVE_RECORDS_H_

#include <vector>

#include "formats/xml_records.h"
#include "model/records.h"

namespace veld {

// The same list with every region's regionID set to its position within its
// own image's regions ("0", "1", ...), so ids restart at "0" for each image.
// Nothing else changes.
std::vector<ImageAnnotation> NumberRegions(std::vector<ImageAnnotation> annotations);

// The region as it is written, its class derived from its type name by exact,
// case-sensitive comparison:
//   "textRegion":  paragraph pageheader title subtitle pagefooter footnote
//                  pagenumber textonmargin caption
//   "imageRegion": image linedrawing graphic
//   "otherRegion": table chart maths music chem separator
//   "unknown":     any other text, "unknown" and the empty text included.
// Id, type and points are copied unchanged.
XmlRegion ClassifyRegion(const Region& region);

// ClassifyRegion of each region, in the same order.
std::vector<XmlRegion> ToXmlRegions(const std::vector<Region>& regions);

// The annotation as it is written: name, width and height copied as text,
// regions classified in order.
XmlAnnotation ToXmlAnnotation(const ImageAnnotation& annotation);

}  // namespace veld

#endif  // VELD_FORMATS_SAVE_RECORDS_H_
