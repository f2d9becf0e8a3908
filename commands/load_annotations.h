// Putting annotations read from files back onto the canvas: merging them into
// the per-image list, scaling their image pixels into the cells of the grid,
// drawing them and making them the canvas's regions.
#ifndef VELD_COMMANDS_LOAD_ANNOTATIONS_H_
#define VELD_COMMANDS_LOAD_ANNOTATIONS_H_

#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "model/records.h"
#include "model/status.h"
#include "workspace/workspace.h"

namespace veld {

// One annotation holding every region of `annotations` in list order, the
// ids renumbered "0", "1", ... across all of them; name and size texts are
// those of the first. The default annotation for an empty list.
ImageAnnotation MergeAnnotations(const std::vector<ImageAnnotation>& annotations);

// (cell width, cell height) of the grid layout for `images.size()` images;
// (0, 0) for no images.
std::pair<int, int> ComputeCellSize(const std::vector<cv::Mat>& images);

// A size text of an annotation as a number: leading blanks and an optional
// sign (FindNumberStart), then digits, a decimal point and an exponent are
// read, whatever follows is ignored ("1754.0" is 1754, "1240.5" is 1240.5).
// Independent of the locale. Fails, quoting the text, when it holds no
// number, or a value that is not finite or not greater than 0 (a size of 0
// would leave no way back to cell pixels).
Status ParseImageSize(const std::string& text, double* size);

// A size text as ParseImageSize reads it that must also be a whole number of
// pixels within the range of int, as written files state sizes. Fails,
// quoting the text, where ParseImageSize fails or the value is not whole.
Status ParseWholeImageSize(const std::string& text, long long* size);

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

// `points` moved from cell pixels into the cell of image k of `grid`.
std::vector<cv::Point> OffsetPointsToTile(std::vector<cv::Point> points, const ImageGrid& grid,
                                          int k);

// Draws, on a copy of the grid's canvas, every region of every annotation whose
// imageName equals the name of an opened image, converted into that image's
// cell (an image opened twice gets them in both cells), and builds the canvas
// annotation "temp" (600 x 800) of those regions with ids "0", "1", ... in the
// order image, annotation, region. On success sets *image and *canvasAnnotation;
// on failure (a stated size that is not a size) changes neither and says which
// annotation. Annotations that match no image are left out.
Status DrawLoadedAnnotations(const ImageGrid& grid, const std::vector<ImageAnnotation>& annotations,
                             cv::Mat* image, ImageAnnotation* canvasAnnotation);

// The outcome of loading one annotation file into the workspace.
struct LoadResult {
  // Ok when the file was read and drawn. Otherwise the reason to tell the user.
  Status status;
  // Whether the canvas was redrawn: currentImage holds the picture to show.
  bool redrawn = false;
  // The image name the file states, once it was read.
  std::string imageName;
  // The file's regions are on the canvas from an earlier load: it was not
  // read again and nothing changed.
  bool alreadyLoaded = false;
  // The file could not be read or holds no root element (see ReadOutcome).
  bool noRootElement = false;
  // After a load, the lines to tell the user, in this order: where a size the
  // file does not state came from, if it was taken from the image; how many
  // of its regions were drawn and how many were left out, and why.
  std::vector<std::string> notes;
};

// Loads the annotation file at `path` into `workspace`. annotationFilePath is
// set; a file whose regions a load since the last reset put on the canvas
// (the same file by its canonical path; a copy is another file) is not read
// again (alreadyLoaded). Otherwise the file is read; a width or height it
// does not state (missing or empty) is taken from the first open image of
// its name; its annotation is merged into every annotation whose imageName
// equals `path`, or appended when there is none; then every annotation of an
// opened image is drawn into currentImage and becomes the canvas annotation,
// and the selection and any pending first corner end (clickState idle,
// selectedRegion the no-region value, firstCorner (-1, -1)).
// Any failure - a file that the reader refuses (ReadResult::kRefused), a
// stated size that is not a size, a point that scales too far - leaves
// everything but annotationFilePath as it was, with the reason. A file read
// in part is loaded as far as it was read, with the reason why not whole.
LoadResult LoadAnnotationFile(Workspace& workspace, const std::string& path);

}  // namespace veld

#endif  // VELD_COMMANDS_LOAD_ANNOTATIONS_H_
