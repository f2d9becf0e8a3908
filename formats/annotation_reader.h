// The reader of annotation files. It knows two layouts and tells them apart by
// the tag name of the first element inside the root, and by nothing else:
//   - "imageName": the tool's own dialect (as the annotation writer prints it),
//   - "filename":  the polygon dialect, read only: "imagesize" (its first
//     element is the height, its second the width, whatever their names) and
//     one region per "object" whose second element's text is exactly "0",
//     with "name" as the type, "id" as the id and one point per "pt" of its
//     "polygon" elements; an object without any, whose "segm" mask carries a
//     "box", is read as that box.
// Tag names are compared exactly; only elements are looked at, so comments
// between them change nothing; attributes are never read. Texts are stored as
// TinyXML holds them: entities decoded and white space condensed (leading and
// trailing blanks and line ends dropped, inner runs made one blank).
#ifndef VELD_FORMATS_ANNOTATION_READER_H_
#define VELD_FORMATS_ANNOTATION_READER_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <opencv2/core.hpp>

#include "formats/read_outcome.h"
#include "formats/xml_text.h"
#include "model/records.h"
#include "model/status.h"

class TiXmlElement;

namespace veld {

// Reads the bytes of an annotation file of the tool's own dialect or of the
// polygon dialect (the caller read them, from a file at most
// kMaxAnnotationFileBytes long, and told them from a page-content file).
// Writes nothing to standard output.
ReadOutcome ReadXmlDialects(std::string bytes);

// One region element of the own dialect ("textRegion", "imageRegion",
// "otherRegion" or "unknown"; the name itself is not looked at): "regionID",
// "regionType" and "regionCoordinate" in any order, the last of each winning,
// other elements ignored. A missing element leaves the default value ("" type,
// "n" id, no points). On failure (a coordinate that is no number) `*region` is
// left as it was, and the reason names the region element, its line and the
// number. Messages give lines in the file as `linesBefore` plus the
// element's Row() (see RootElementStream); so do those of the two below.
Status ReadRegionElement(const TiXmlElement& element, Region* region, int linesBefore = 0);

// One accepted "object" element of the polygon dialect (the caller checks that
// its second element reads "0"). "name" and "id" set type and id, the last one
// winning; every "pt" of every "polygon" appends a point, in document order.
// An object without any such point, whose "segm" holds a "box" of the four
// numbers "xmin", "ymin", "xmax" and "ymax" (by tag name, read as coordinates,
// so 1671.75 is 1671), gets the box's four corners clockwise from
// (xmin, ymin); a box lacking one of them, or with one that is no number, is
// not used. On failure (a "pt" without two numbers) `*region` is left as it
// was, and the reason names the object, the "pt" and their lines.
Status ReadObjectElement(const TiXmlElement& object, Region* region, int linesBefore = 0);

// The points of a coordinate list "x1,y1,x2,y2,...", the commas its only
// separator. A comma that ends the text ends the last number, so it is
// harmless ("10,20," is (10,20)), while an empty number fails ("5,,6", ",5").
// Each number is a coordinate as ParseCoordinate reads it: blanks around it
// are allowed, anything else in it fails the list rather than being cut off
// ("1e9", "0x10", "12px", "2 3": two numbers without their comma). A lone
// number left over at the end is dropped ("5,6,7" is (5,6), "7" is no
// point), though it must still be a number. On failure `*points` is left as
// it was; the reason says which number.
Status ParseCoordinateList(std::string_view text, std::vector<cv::Point>* points);

// The point of a "pt" element: the text of its first element is x, that of the
// next element is y, whatever their tag names. A "pt" with fewer than two
// elements fails like a number without digits. On failure `*point` is left as
// it was.
Status ReadPolygonPoint(const TiXmlElement& pt, cv::Point* point, int linesBefore = 0);

// The dialect of the bytes of a file as ReadXmlDialects tells it, from the
// first element inside the root alone: kOwn, kPolygon, or kNone for
// anything else (no XML, other XML, a text the reader refuses unparsed).
AnnotationDialect XmlDialectOf(std::string bytes);

// Whether the file at `path` (a narrow path; a symbolic link is followed) is
// of the tool's own dialect by the test that ReadAnnotationXml applies: a
// regular file whose root element's first element is "imageName". False for
// everything else: nothing there, no regular file, a file that cannot be
// read or is larger than kMaxAnnotationFileBytes, an empty file, other XML,
// the polygon dialect, a file that the reader refuses unparsed (nested deeper
// than kMaxElementNesting, not valid UTF-8 where it says it is). Only a
// regular file is opened, and without waiting, so a named pipe cannot block
// it; nothing is printed.
bool IsOwnDialectFile(const std::string& path);

}  // namespace veld

#endif  // VELD_FORMATS_ANNOTATION_READER_H_
