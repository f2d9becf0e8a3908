// Feeds whole annotation files to the reader, the way the OpenXML command
// meets them: from a file on disk. What it reads goes the way a load and the
// edits after it take it: loaded onto its page, scaled into the page's cell
// and drawn on a canvas, hit by a click, re-marked and taken back, and made
// the annotation a save writes, and saved in every format that writes XML:
// each file written is well-formed and reads back as what was saved, and a
// save is refused only for a text XML cannot hold. Besides, the parse of one
// element at a time is held against TinyXML's tree of the whole file, and the check that
// guards TinyXML's recursion against TinyXML itself, with a nesting limit
// small enough for any input to cross: a text the check passes must not nest
// deeper in the tree TinyXML builds from it.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "commands/load_annotations.h"
#include "commands/save_command.h"
#include "formats/annotation_reader.h"
#include "formats/format_table.h"
#include "formats/number_text.h"
#include "formats/xml_chars.h"
#include "formats/xml_text.h"
#include "fuzz/fuzz_input_file.h"
#include "marking/region_marker.h"
#include "model/document.h"
#include "model/file_bytes.h"
#include "tests/support/xml_tree_checks.h"
#include "views/canvas_view.h"
#include "views/draw_regions.h"
#include "views/grid_layout.h"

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

veld::PageImage SmallPage(const std::string& name, cv::Size size) {
  veld::PageImage image;
  image.path = image.name = name;
  image.pixels = cv::Mat(size, CV_8UC3, cv::Scalar(255, 255, 255));
  return image;
}

// A small canvas to draw the regions on: the drawing is clipped to it like
// any drawing past the canvas.
veld::ImageGrid SmallCanvas() {
  veld::ImageGrid grid;
  grid.canvas = cv::Mat(80, 60, CV_8UC3, cv::Scalar(255, 255, 255));
  return grid;
}

// A text as the own dialect's reader gives it back: TinyXML condenses the
// blanks it finds in a text (the writer writes tabs and line ends as
// character references, which it keeps).
std::string Condensed(const std::string& text) {
  std::string condensed;
  for (const char c : text) {
    if (c == ' ' && (condensed.empty() || condensed.back() == ' ')) continue;
    condensed += c;
  }
  if (!condensed.empty() && condensed.back() == ' ') condensed.pop_back();
  return condensed;
}

// Whether a writer of XML may refuse `saved`: a text it writes is none XML
// can hold, or, for a page-content file, a size is no whole number.
bool MayBeRefused(const veld::ImageAnnotation& saved, const std::string& format) {
  bool texts = veld::IsXmlText(saved.imageName) && veld::IsXmlText(saved.imageWidth) &&
               veld::IsXmlText(saved.imageHeight);
  for (const veld::Region& region : saved.regions) {
    texts = texts && veld::IsXmlText(region.regionID) && veld::IsXmlText(region.regionType);
  }
  long long size = 0;
  const bool whole = veld::ParseWholeImageSize(saved.imageWidth, &size).ok() &&
                     veld::ParseWholeImageSize(saved.imageHeight, &size).ok();
  return !texts || (format == "page" && !whole);
}

// Saves `saved` in every format that writes XML: refused only where it may
// be, otherwise a well-formed file that reads back as what was saved - in
// the own dialect every text and point, in a page-content file the name and
// every region (its type is written as the schema has it; its points as the
// schema wants them, none negative).
void SaveInEveryXmlFormat(const veld::ImageAnnotation& saved) {
  for (const veld::Format& format : veld::Formats()) {
    if (format.write == nullptr) continue;
    const std::string path = veld::fuzzing::OutputPath(std::string(format.id) + ".xml");
    veld::FormatOptions options;
    options.now = "2030-01-01T00:00:00";
    if (!format.write(saved, path, options).ok()) {
      if (!MayBeRefused(saved, format.id)) std::abort();
      continue;
    }
    std::string bytes;
    if (!veld::ReadFileBytes(path, veld::kMaxAnnotationFileBytes, &bytes).ok()) std::abort();
    if (!veld::CheckWrittenXml(bytes).ok()) std::abort();
    const veld::ReadOutcome back = veld::ReadAnnotationXml(path);
    if (back.result != veld::ReadResult::kRead || back.format != format.id) std::abort();
    const std::vector<veld::Region>& regions = back.annotation.regions;
    if (regions.size() != saved.regions.size()) std::abort();
    if (std::string(format.id) != "veld") {
      const bool plainName = saved.imageName.find_first_of("/\\") == std::string::npos;
      if (plainName && back.annotation.imageName != saved.imageName) std::abort();
      continue;
    }
    if (back.annotation.imageName != Condensed(saved.imageName) ||
        back.annotation.imageWidth != Condensed(saved.imageWidth) ||
        back.annotation.imageHeight != Condensed(saved.imageHeight)) {
      std::abort();
    }
    for (std::size_t i = 0; i < regions.size(); ++i) {
      if (regions[i].regionID != Condensed(saved.regions[i].regionID) ||
          regions[i].regionType != Condensed(saved.regions[i].regionType) ||
          regions[i].regionPoints != saved.regions[i].regionPoints) {
        std::abort();
      }
    }
  }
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
        outcome.dialect != veld::AnnotationDialect::kNone || !outcome.format.empty()) {
      std::abort();
    }
    return 0;
  }
  if (veld::FormatById(outcome.format) == nullptr) std::abort();

  // Two open pages, the file's image the second: tiled into cells of
  // 600 x 400 that are larger than the page, so that its points grow on the
  // canvas, and a stated size of a fraction of a pixel makes them grow far.
  veld::Document document;
  document.AddPage(SmallPage("other.jpg", {6, 8}));
  document.AddPage(SmallPage(outcome.annotation.imageName, {60, 80}));
  const veld::LoadResult loaded = veld::LoadAnnotationFile(document, path);
  if (!loaded.wasRead) {
    // A load that failed changed nothing.
    if (document.regionCount() != 0 || document.CanUndo() || loaded.page != -1) std::abort();
    return 0;
  }
  if (loaded.page < 0) {
    if (document.regionCount() != 0) std::abort();
    return 0;
  }
  // Every region read is on the page, in order, numbered from "0".
  const std::vector<veld::Region>& onPage = document.page(loaded.page).regions;
  if (onPage.size() != outcome.annotation.regions.size()) std::abort();
  for (std::size_t i = 0; i < onPage.size(); ++i) {
    if (onPage[i].regionID != std::to_string(i)) std::abort();
    if (onPage[i].regionPoints.size() != outcome.annotation.regions[i].regionPoints.size()) {
      std::abort();
    }
  }

  // Drawn, hit by a click, and saved as the page's regions with points.
  const veld::CanvasRegions canvas = veld::RegionsOnCanvas(document);
  if (canvas.annotation.regions.size() != onPage.size()) std::abort();
  veld::DrawRegions(SmallCanvas(), canvas.annotation);
  const int hit = veld::FindRegionIndexAt(30, 440, canvas.annotation);
  SaveInEveryXmlFormat(veld::AnnotationOfPage(document.page(loaded.page)));

  // Re-marked by a box from the click on the second page, as the marker does
  // it: the canvas shows the box where it was marked, and undo gives back
  // the points as loaded.
  if (hit < 0) return 0;
  const veld::RegionRef ref = canvas.refs[hit];
  std::vector<cv::Point> corners;
  if (ref.page != 1 || !veld::MarkBox({30, 440}, {50, 470}, 2, &corners)) return 0;
  const std::vector<cv::Point> before = onPage[ref.position].regionPoints;
  veld::Region box = veld::CanvasBoxOnPage(corners, 1, 2, document.page(1).image.size());
  box.regionType = "caption";
  const std::size_t steps = document.UndoableSteps();
  document.ChangeRegion(1, ref.position, box);
  if (document.UndoableSteps() == steps) return 0;  // the region was that box already
  if (veld::RegionsOnCanvas(document).annotation.regions[hit].regionPoints != corners) {
    std::abort();
  }
  if (!document.Undo() || document.page(1).regions[ref.position].regionPoints != before) {
    std::abort();
  }
  return 0;
}
