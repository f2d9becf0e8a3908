// The reader of page-content (PAGE) files, the third dialect of annotation
// files: any schema version, with a default namespace or a prefix.
#ifndef VELD_FORMATS_PAGE_READER_H_
#define VELD_FORMATS_PAGE_READER_H_

#include <memory>
#include <string>
#include <vector>

#include "formats/page_document.h"

#include "formats/read_outcome.h"

namespace veld {

// Reads the page-content file of `bytes`, read from `path` (the bytes are
// kept, not copied: pass them with std::move where the caller is done with
// them):
//   - imageName: the file name of Page's imageFilename (a folder or an
//     absolute path before it is dropped); imageWidth and imageHeight: the
//     texts of Page's attributes of those names;
//   - one region per region element at any depth, in document order, typed
//     by PageTypeName, with the points of ReadPagePoints; its regionID is its
//     position ("0", "1", ...) and its pageSource names the file (by its
//     canonical path and `bytes` themselves) and that position. Text lines,
//     words and glyphs are not regions. A region element without points is
//     read as a region without points (counted in leftOut.withoutPoints).
// Refused, with the reason, when the file is not well-formed XML, has no
// "Page", or a coordinate is no number or out of range (the element and its
// id are named).
ReadOutcome ReadPageXml(std::string bytes, const std::string& path);
// The same for bytes read from the file whose canonical path
// (CanonicalFilePath) is `file`, as ReadFileBytes gives it with them.
ReadOutcome ReadPageBytes(std::string bytes, const std::string& file);
// The same for `document`, parsed from `bytes`.
ReadOutcome ReadParsedPage(const PageDocument& document,
                           const std::shared_ptr<const std::string>& bytes,
                           const std::string& file);

// The position of the open image that a page-content file's image name
// stands for: the first of `imageNames` equal to it, or, for a name without
// an extension ("00000001"), the first whose name without its extension is
// it. -1 when none is.
int FindPageImage(const std::vector<std::string>& imageNames, const std::string& imageName);

}  // namespace veld

#endif  // VELD_FORMATS_PAGE_READER_H_
