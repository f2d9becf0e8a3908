// Feeds whole annotation files to the reader, the way the OpenXML command
// meets them: from a file on disk. What it reads goes the way a load and the
// edits after it take it: scaled into a cell, moved onto its tile and drawn
// on a canvas, hit by a click, split back into image pixels. Besides, the
// parse of one element at a time is held against TinyXML's tree of the whole
// file, and the check that guards TinyXML's recursion against TinyXML itself,
// with a nesting limit small enough for any input to cross: a text the check
// passes must not nest deeper in the tree TinyXML builds from it.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "formats/annotation_reader.h"
#include "commands/load_annotations.h"
#include "formats/xml_text.h"
#include "fuzz/fuzz_input_file.h"
#include "views/draw_regions.h"
#include "marking/region_marker.h"
#include "tests/support/xml_tree_checks.h"
#include "views/split_regions.h"

namespace {

// The check with a small limit against the depth of TinyXML's tree: an open
// element at the limit may still hold empty elements, one level deeper.
void CheckNestingAgainstTinyXml(const std::string& bytes) {
  constexpr int kSmallLimit = 12;
  const std::string text = veld::PrepareXmlText(bytes);
  if (!veld::CheckXmlText(text, kSmallLimit).ok()) return;
  TiXmlDocument document;
  document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
  if (veld::testing::DeepestElement(document) > kSmallLimit + 1) std::abort();
}

// Two open images, the annotation's on the second tile, over a small canvas:
// the drawing is clipped to it like any drawing past the canvas. The second
// image is taken for a large one (only its stated size is read on the way
// back into image pixels), so that points far outside its cell scale far.
veld::ImageGrid SmallGrid(const std::string& imageName) {
  veld::ImageGrid grid;
  for (const std::string& name : {std::string("other.jpg"), imageName}) {
    grid.images.push_back(cv::Mat(8, 6, CV_8UC3, cv::Scalar(255, 255, 255)));
    grid.imageNames.push_back(name);
  }
  grid.imageWidths = {6, 30000};
  grid.imageHeights = {8, 40000};
  grid.canvas = cv::Mat(80, 60, CV_8UC3, cv::Scalar(255, 255, 255));
  return grid;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CheckNestingAgainstTinyXml(bytes);
  // The reader takes a file one element of its root at a time; every one
  // must be the element TinyXML's tree of the whole file holds.
  if (!veld::testing::StreamDiffersFromTree(bytes).empty()) std::abort();

  const std::string path = veld::fuzzing::WriteInput(data, size);

  const veld::ReadOutcome outcome = veld::ReadAnnotationXml(path);
  veld::IsOwnDialectFile(path);
  // One outcome, and a reason exactly when the file was not read whole.
  if (outcome.reason.empty() != (outcome.result == veld::ReadResult::kRead)) std::abort();
  if (outcome.result == veld::ReadResult::kRefused) {
    if (!outcome.annotation.regions.empty() ||
        outcome.dialect != veld::AnnotationDialect::kNone) {
      std::abort();
    }
    return 0;
  }
  const veld::ImageGrid grid = SmallGrid(outcome.annotation.imageName);
  cv::Mat drawn;
  veld::ImageAnnotation onCanvas;
  if (!veld::DrawLoadedAnnotations(grid, {outcome.annotation}, &drawn, &onCanvas).ok()) return 0;
  veld::DrawRegions(grid, onCanvas);
  veld::FindRegionIndexAt(30, 440, onCanvas);
  veld::SplitRegionsByImage(onCanvas, grid);
  return 0;
}
