// The writer of page-content (PAGE) files. A new file is a 2019-07-15
// document valid against that schema. Regions read from a page-content file
// are written into that file's own document instead, which keeps everything
// the tool does not edit: only the regions that were re-marked, retyped,
// deleted or added change.
#ifndef VELD_FORMATS_PAGE_WRITER_H_
#define VELD_FORMATS_PAGE_WRITER_H_

#include <string>

#include "formats/annotation_writer.h"
#include "model/records.h"
#include "model/status.h"

namespace veld {

struct PageWriteOptions {
  // The Creator of a new document.
  std::string creator = "VELD";
  // Created (of a new document) and LastChange, UTC as "2024-05-01T12:00:00";
  // empty for the current time.
  std::string now;
  // Whether a document of an older schema version that the regions came from
  // is given the 2019-07-15 namespace (a conversion); otherwise it keeps its
  // own.
  bool upgradeTo2019 = false;
  // Where a conversion names, in one line, what the 2019 schema has no place
  // for (UpgradePageTo2019); "" when it kept everything. Null: not said.
  std::string* unplaced = nullptr;
};

// The page-content document that the regions of `annotation` came from: the
// file of the first region with a pageSource; "" for none.
std::string PageBaseFile(const ImageAnnotation& annotation);

// The text of the page-content file for `annotation` (points in image
// pixels).
//   - Without a base document (PageBaseFile): a new 2019 document, Metadata
//     with Creator, Created and LastChange, a Page of the annotation's image
//     name and size, one region element per region as PageKindOf names it,
//     ids "r0", "r1", ... by position, Coords of its points.
//   - With one: that file's document, with each of its regions that
//     `annotation` holds (by pageSource) given new Coords when its points
//     differ from the file's and a new element, type or custom structure
//     when its type does; each region the file has with points that
//     `annotation` no longer holds removed with all it contains (regions
//     held inside it stay, moved up in its place), and every reference to
//     it (reading order, layers, relations) with groups left empty; regions
//     without a source in it appended to Page with ids unused in it;
//     LastChange set. Regions of the file without points, which were never
//     drawn, stay as they are.
// New Coords give negative coordinates as 0 and a single point twice, as
// the schema wants non-negative polygons of two points at least. The base
// document is the one the regions were read from, as it was read (its file
// may have changed since). Fails when the image size is no whole number;
// when a text it would write holds what XML cannot hold (CheckXmlValue: the
// image name of a new document, a region's type, the creator), naming it;
// and when the edited document would hold such a character anywhere
// (CheckWrittenXml), as a file read leniently can.
Status BuildPageXml(const ImageAnnotation& annotation, const PageWriteOptions& options,
                    std::string* text);

// What a save into the page-content file `region` was read from drops when
// the region is given the type `typeName`: the children only its element's
// kind holds (a text region's lines with their words, its text), which a
// region of another element cannot hold (the schema gives text lines to
// text regions only). The counts are of the file as read, whatever the
// region's type is now; nothing for a region of no page-content file, or
// one whose element stays.
struct PageRetypeDrop {
  int textLines = 0;
  int words = 0;
  bool text = false;  // a TextEquiv among what goes
  bool any() const { return textLines > 0 || words > 0 || text; }
};
PageRetypeDrop WhatRetypeDrops(const Region& region, const std::string& typeName);

// BuildPageXml written to `path` by WriteBytesReplacing, in the way of
// putting the file in place that `replace` asks for.
Status WritePageXml(const ImageAnnotation& annotation, const std::string& path,
                    const PageWriteOptions& options,
                    const ReplaceOptions& replace = ReplaceOptions());

}  // namespace veld

#endif  // VELD_FORMATS_PAGE_WRITER_H_
