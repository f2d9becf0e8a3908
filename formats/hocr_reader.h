// hOCR files (HTML with the layout in class and title attributes, as
// tesseract and other engines write them): their blocks read as regions.
#ifndef VELD_FORMATS_HOCR_READER_H_
#define VELD_FORMATS_HOCR_READER_H_

#include <string>
#include <string_view>

#include "formats/read_outcome.h"

namespace veld {

// Whether `bytes` (a file's first bytes, or all of them) hold hOCR: an HTML
// document (an "html" root or doctype) that names the class "ocr_page".
// Parses nothing.
bool IsHocr(std::string_view bytes);

// Reads hOCR with libxml2's HTML parser, which takes HTML as browsers do
// (unclosed elements, any case, no declaration), so that files of other
// engines read too: the page's size from the first ocr_page's bbox and its
// image name from its "image" property (its file name only); as regions each
// ocr_par (a paragraph), each ocr_carea without one (a paragraph),
// ocr_photo and ocr_image (an image), ocr_separator (a separator), ocr_table
// (a table), ocr_caption (a caption), by the bbox of their title. A block
// whose bbox is missing, unreadable, of a negative size or outside the page
// is left out and counted (leftOut.badBox). Refused, with the reason, for
// bytes with no ocr_page or an ocr_page without a bbox above 0 (at most
// kMaxCoordinate pixels a side).
ReadOutcome ReadHocr(std::string bytes, const std::string& file);

}  // namespace veld

#endif  // VELD_FORMATS_HOCR_READER_H_
