// The writer of the tool's own annotation dialect: one file per image, root
// "annotation", then "imageName", "imageWidth", "imageHeight" and one element
// per region, named by its region class and holding "regionID", "regionType"
// and "regionCoordinate". The bytes are those of TinyXML's printer: four
// spaces per level, no declaration, texts entity-escaped, LF line ends here.
#ifndef VELD_ANNOTATION_XML_ANNOTATION_WRITER_H_
#define VELD_ANNOTATION_XML_ANNOTATION_WRITER_H_

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "annotation_xml/xml_records.h"
#include "workspace/status.h"

namespace veld {

// Writes `annotation` to the file at `path` (a narrow path, created or
// replaced). All texts are written as they stand, escaped by TinyXML ("&" is
// always written "&amp;", also before "#x", so that a name such as
// "a&#x41;.jpg" reads back as itself).
//
// The file is replaced whole or not at all: the document goes to a temporary
// file beside it, which is flushed to disk and then renamed over `path`. A
// symbolic link at `path` is followed, so the file it points to is replaced
// (a link that points nowhere is replaced itself).
// A new file gets the mode that creating it plainly would give (0666 less the
// umask); a replaced file keeps its mode.
//
// Returns an error whose reason names the failed step and the system's reason
// ("Permission denied", "No such file or directory", "File too large", ...)
// when the file cannot be written. Then the file at `path`, if any, is left
// exactly as it was and no temporary file remains. Because of the rename, the
// folder itself must be writable, even when the file in it is.
Status WriteAnnotationXml(const XmlAnnotation& annotation, const std::string& path);

// The text of a "regionCoordinate" element: x1,y1,x2,y2,... with every number
// in plain decimal ("-3", "15") and single commas between them; "" for no
// points.
std::string FormatCoordinateList(const std::vector<cv::Point>& points);

}  // namespace veld

#endif  // VELD_ANNOTATION_XML_ANNOTATION_WRITER_H_
