// Telling an annotation file from a page image by its first bytes, for the
// files named on the command line whatever their names.
#ifndef VELD_FORMATS_ANNOTATION_SNIFF_H_
#define VELD_FORMATS_ANNOTATION_SNIFF_H_

#include <string>

namespace veld {

// How many bytes of a file are looked at.
inline constexpr std::size_t kSniffBytes = 64 * 1024;

// Whether the file at `path` begins as a page-content, ALTO or hOCR file
// does (whatever its name: "page.hocr", "scan.html"); false when it cannot
// be read or begins otherwise. Reads at most kSniffBytes.
bool StartsAsLayoutFile(const std::string& path);

}  // namespace veld

#endif  // VELD_FORMATS_ANNOTATION_SNIFF_H_
