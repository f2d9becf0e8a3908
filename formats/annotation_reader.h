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
#include <vector>

#include <opencv2/core.hpp>

#include "formats/xml_text.h"
#include "model/records.h"
#include "model/status.h"

class TiXmlElement;

namespace veld {

// The layout a file was read as.
enum class AnnotationDialect { kNone, kOwn, kPolygon, kPage };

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

// What became of a file.
enum class ReadResult {
  // Read whole as one of the two dialects.
  kRead,
  // The file is not well-formed XML after its start, but its root is of
  // either dialect: what stood before the fault was read.
  kReadInPart,
  // Nothing was read (see ReadOutcome::reason); the caller must leave its
  // state unchanged.
  kRefused,
};

struct ReadOutcome {
  ReadResult result = ReadResult::kRefused;
  // Empty when the file was read whole; otherwise why not, to show after the
  // file's name. Refused: the file could not be read (missing, no regular
  // file, larger than kMaxAnnotationFileBytes), it holds no root element
  // (empty, no XML, not well-formed before its root, UTF-16, a document type
  // declaration that TinyXML cannot read past), it is not valid UTF-8 where
  // it says it is, it nests elements deeper than kMaxElementNesting, it is of
  // neither dialect, or a number in it is no number or out of range. Read in
  // part: TinyXML's description of the fault and its line. Texts taken from
  // the file are quoted short (see QuoteForMessage).
  std::string reason;
  // The annotation read, also when read in part; the default ImageAnnotation
  // when refused.
  ImageAnnotation annotation;
  // kNone when refused.
  AnnotationDialect dialect = AnnotationDialect::kNone;
  // Counted over what was read, also when read in part; zero when refused.
  RegionsLeftOut leftOut;
  // Refused because the file could not be read or holds no root element:
  // the open command then writes "rooot" to standard output.
  bool noRootElement = false;
};

// The largest annotation file that is read, in bytes: a file of the tool's own
// dialect with a million regions has about 190 MB.
inline constexpr std::size_t kMaxAnnotationFileBytes = 256'000'000;

// Reads the annotation file at `path` (a narrow path). Writes nothing to
// standard output. A page-content file (IsPageXml) is read by ReadPageXml.
ReadOutcome ReadAnnotationXml(const std::string& path);

// One region element of the own dialect ("textRegion", "imageRegion",
// "otherRegion" or "unknown"; the name itself is not looked at): "regionID",
// "regionType" and "regionCoordinate" in any order, the last of each winning,
// other elements ignored. A missing element leaves the default value ("" type,
// "n" id, no points). On failure (a coordinate that is no number) `*region` is
// left as it was. Messages give lines in the file as `linesBefore` plus the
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
// was.
Status ReadObjectElement(const TiXmlElement& object, Region* region, int linesBefore = 0);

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
Status ReadPolygonPoint(const TiXmlElement& pt, cv::Point* point, int linesBefore = 0);

// A decimal number as the coordinates of annotation files hold it: leading
// blanks and an optional "+" or "-" (FindNumberStart), then decimal digits;
// whatever follows them is ignored ("12px" is 12, "12.75" is 12). Fails,
// quoting the token, when there is no digit or the value lies farther than
// kMaxCoordinate from 0. Independent of the locale. On failure `*value` is
// left as it was.
Status ParseCoordinate(const std::string& token, int* value);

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
