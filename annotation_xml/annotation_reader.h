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
#ifndef VELD_ANNOTATION_XML_ANNOTATION_READER_H_
#define VELD_ANNOTATION_XML_ANNOTATION_READER_H_

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "workspace/records.h"
#include "workspace/status.h"

class TiXmlElement;

namespace veld {

// The layout a file was read as.
enum class AnnotationDialect { kNone, kOwn, kPolygon };

// What a file holds that the reader did not turn into regions with points,
// by reason. Such regions are never drawn and never saved.
struct RegionsLeftOut {
  // Objects of the polygon dialect that are not live: their second element
  // does not read "0" (real files mark deleted objects so), or is missing.
  int markedDeleted = 0;
  // Live objects with neither points nor a usable box: only a "segm" mask,
  // which is an image of its own.
  int maskOnly = 0;
  // Live objects without "polygon" points or "segm", and region elements of
  // the own dialect without a point (no "regionCoordinate", or fewer than
  // two numbers in it). They are read as regions without points.
  int withoutPoints = 0;

  int total() const { return markedDeleted + maskOnly + withoutPoints; }
};

struct ReadOutcome {
  // The annotation read. The default ImageAnnotation when the file has no
  // root element or is of neither dialect.
  ImageAnnotation annotation;
  // Ok when the file was read whole as one of the two dialects. Otherwise why
  // not: the file could not be opened, is empty, holds no element or is not
  // well-formed XML (with TinyXML's description and line); it is of neither
  // dialect; or a number is not a number or out of range (naming the text).
  // A file that is not well-formed but has a root element is still read as
  // far as TinyXML got, so `annotation` holds what stood before the fault.
  Status status;
  // False when a number could not be converted, or when the file was refused
  // unread (it nests elements deeper than kMaxElementNesting, or there was
  // no memory to read it from): then there is no annotation at all, `annotation`
  // must not be used and the caller must leave its state unchanged.
  bool hasAnnotation = true;
  // kNone when the file has no root element or is of neither dialect.
  AnnotationDialect dialect = AnnotationDialect::kNone;
  // Counted over what was read, also when the file was not read whole.
  RegionsLeftOut leftOut;
};

// The deepest nesting of elements that a file may have. Annotation files of
// either dialect nest five levels at most; TinyXML, which recurses once per
// level, would overflow the stack on files nested many thousands deep, so a
// deeper file is refused before it is parsed, with the line where it goes too
// deep.
inline constexpr int kMaxElementNesting = 1000;

// Reads the annotation file at `path` (a narrow path). A file without a root
// element (missing, unreadable, empty, not XML) also writes "rooot", with no
// line end, to standard output.
ReadOutcome ReadAnnotationXml(const std::string& path);

// One region element of the own dialect ("textRegion", "imageRegion",
// "otherRegion" or "unknown"; the name itself is not looked at): "regionID",
// "regionType" and "regionCoordinate" in any order, the last of each winning,
// other elements ignored. A missing element leaves the default value ("" type,
// "n" id, no points). On failure (a coordinate that is no number) `*region` is
// left as it was.
Status ReadRegionElement(const TiXmlElement& element, Region* region);

// One accepted "object" element of the polygon dialect (the caller checks that
// its second element reads "0"). "name" and "id" set type and id, the last one
// winning; every "pt" of every "polygon" appends a point, in document order.
// An object without any such point, whose "segm" holds a "box" of the four
// numbers "xmin", "ymin", "xmax" and "ymax" (by tag name, read as coordinates,
// so 1671.75 is 1671), gets the box's four corners clockwise from
// (xmin, ymin); a box lacking one of them, or with one that is no number, is
// not used. On failure (a "pt" without two numbers) `*region` is left as it
// was.
Status ReadObjectElement(const TiXmlElement& object, Region* region);

// The points of a coordinate list "x1,y1,x2,y2,...". Each comma ends a number;
// the last character always belongs to the last number, so a trailing comma is
// harmless ("10,20," is (10,20)), while an empty number fails ("5,,6", ",5").
// A lone number left over at the end is dropped ("5,6,7" is (5,6), "7" is no
// point), though it must still be a number. On failure `*points` is left as it
// was.
Status ParseCoordinateList(const std::string& text, std::vector<cv::Point>* points);

// The point of a "pt" element: the text of its first element is x, that of the
// next element is y, whatever their tag names. A "pt" with fewer than two
// elements fails like a number without digits. On failure `*point` is left as
// it was.
Status ReadPolygonPoint(const TiXmlElement& pt, cv::Point* point);

// A decimal number as the coordinates of annotation files hold it: leading
// white space is skipped, then an optional "+" or "-" and decimal digits are
// read; whatever follows them is ignored ("12px" is 12, "12.75" is 12). Fails
// when there is no digit or the value lies outside the signed 32-bit range.
// Independent of the C locale. On failure `*value` is left as it was.
Status ParseCoordinate(const std::string& token, int* value);

// Whether the file at `path` (a narrow path; a symbolic link is followed) is
// of the tool's own dialect by the test that ReadAnnotationXml applies: a
// regular file whose root element's first element is "imageName". False for
// everything else: nothing there, no regular file, a file that cannot be
// read, an empty file, other XML, the polygon dialect, a file nested deeper
// than kMaxElementNesting (refused unparsed, as the reader refuses it). Only a
// regular file is opened, so a named pipe cannot block it, and nothing is
// printed.
bool IsOwnDialectFile(const std::string& path);

}  // namespace veld

#endif  // VELD_ANNOTATION_XML_ANNOTATION_READER_H_
