// ALTO files (v2 to v4, as tesseract and digitisation projects write them):
// their blocks read as regions in image pixels.
#ifndef VELD_FORMATS_ALTO_READER_H_
#define VELD_FORMATS_ALTO_READER_H_

#include <string>
#include <string_view>

#include "formats/read_outcome.h"

namespace veld {

// Whether `bytes` (a file's first bytes, or all of them) hold an ALTO
// document: its root element, after the declaration and comments, is
// "alto" with or without a prefix. Parses nothing.
bool IsAltoXml(std::string_view bytes);

// The resolution an ALTO file measured in mm10 or inch1200 is taken to be
// scanned at, as ALTO states none.
inline constexpr double kAltoAssumedDpi = 300.0;

// Reads an ALTO document: the page's size (Page WIDTH and HEIGHT) and image
// name (sourceImageInformation/fileName, its file name only), and as
// regions each TextBlock (a paragraph), Illustration (an image),
// GraphicalElement (a separator) and each ComposedBlock that holds none of
// these (a paragraph; a table or an illustration by its TYPE), with their
// HPOS, VPOS, WIDTH and HEIGHT in the file's MeasurementUnit (pixel, mm10 or
// inch1200) turned into pixels. A block whose box is unusable is left out and
// counted (leftOut.badBox). Refused, with the reason, when the bytes are no
// well-formed XML, hold no Page, or its size is not a number above 0 (in
// pixels, at most kMaxCoordinate).
ReadOutcome ReadAltoXml(std::string bytes, const std::string& file);

}  // namespace veld

#endif  // VELD_FORMATS_ALTO_READER_H_
