// The outline of a page-content file: the parts of it that a reader of the
// page's regions and reading order looks at, cut out of the bytes after the
// whole file was checked, so that the XML parser builds a tree of those
// parts alone. Text lines, words, glyphs and their text are most of a file's
// bytes and none of what such a reader reads.
#ifndef VELD_FORMATS_PAGE_REGION_OUTLINE_H_
#define VELD_FORMATS_PAGE_REGION_OUTLINE_H_

#include <cstddef>
#include <string>

namespace veld {

// Writes into `out` (room for at least bytes.size() bytes) the outline of
// `bytes` and gives its length: the XML declaration as it stands, the root
// element, its "Page" children, every element inside a page that is not a
// region and all inside it, and of each region its start tag, the regions
// and "Coords" inside it (with all inside them) and its end tag; tags copied
// as the file writes them, and no text, comment or other child. An element
// is told by its name without prefix, as the reader tells it.
//
// Only a file the XML parser takes, with the same tree of those parts, gets
// an outline; for any other (and for every file of a kind this does not
// check: a byte-order mark, a document type, a processing instruction, a
// CDATA section, a NUL byte, text outside the root) the answer is npos and
// `out` holds nothing of use: the whole file must then be parsed, which says
// what is wrong with it, if anything. The encoding is the parser's to tell,
// from the declaration the outline keeps.
std::size_t OutlinePageRegions(const std::string& bytes, char* out);

}  // namespace veld

#endif  // VELD_FORMATS_PAGE_REGION_OUTLINE_H_
