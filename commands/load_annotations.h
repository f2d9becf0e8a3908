// The "OpenXML" command's core: an annotation file read, through the formats
// table, onto the page of the image it names, in that image's pixels.
#ifndef VELD_COMMANDS_LOAD_ANNOTATIONS_H_
#define VELD_COMMANDS_LOAD_ANNOTATIONS_H_

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "model/document.h"
#include "model/records.h"
#include "model/status.h"

namespace veld {

// `point` of an image of the size `annotation` states, in the pixels of a cell
// of `cellSize`: the ratio (stated size / cell size) is formed first and the
// coordinate divided by it, truncated toward zero. Fails when a stated size is
// unusable (see ParseImageSize) or the result lies farther than
// kMaxCoordinate from 0, so that a tile's offset, a bounding box and a label
// position can be added to it.
Status ScalePointToCell(cv::Size cellSize, cv::Point point, const ImageAnnotation& annotation,
                        cv::Point* scaled);

// ScalePointToCell of each point, in order; on failure `*scaled` is unchanged.
Status ScalePointsToCell(cv::Size cellSize, const std::vector<cv::Point>& points,
                         const ImageAnnotation& annotation, std::vector<cv::Point>* scaled);

// The outcome of loading one annotation file into the document.
struct LoadResult {
  // Ok when the file was read whole. Otherwise the reason to tell the user.
  Status status;
  // Whether the file was read: its regions are on their page, or the image
  // it names is not open (page -1) and nothing changed.
  bool wasRead = false;
  // The page the regions were put on; -1 when none.
  int page = -1;
  // The image name the file states, once it was read (for a page-content
  // file that names it without its extension, the open page's name).
  std::string imageName;
  // The file's regions are on their page from an earlier load: it was not
  // read again and nothing changed.
  bool alreadyLoaded = false;
  // The file could not be read or holds no root element (see ReadOutcome).
  bool noRootElement = false;
  // After a load, the lines to tell the user, in this order: where a size the
  // file does not state came from, if it was taken from the image; how many
  // of its regions were drawn and how many were left out, and why.
  std::vector<std::string> notes;
};

// Loads the annotation file at `path` (a narrow path) in whichever format it
// is (ReadAnnotationXml) onto the first open page of the image it names, as
// one undo step, after that page's regions. A file already loaded onto a
// page (the same file by its canonical path; a copy is another file) is not
// read again (alreadyLoaded). A width or height the file does not state
// (missing or empty) is taken from the page's image. The file's points are
// kept as they are when the file states the image's real size; a file that
// states another size has its points scaled to the real one (ratio first,
// truncated). A file whose image is not open changes nothing. Any failure - a
// file the reader refuses, a stated size that is not a size, a point that
// lies too far off its page to be drawn - changes nothing, with the reason. A
// file read in part is loaded as far as it was read, with the reason why not
// whole. The page's file becomes `path` when it had none, with the hash of
// its bytes.
// When `onto` is a page, the file goes onto that page only: a file that names
// another image (the file beside a page's image, copied from another page)
// is read, changes nothing and says which image it names (page -1).
LoadResult LoadAnnotationFile(Document& document, const std::string& path, int onto = -1);

}  // namespace veld

#endif  // VELD_COMMANDS_LOAD_ANNOTATIONS_H_
