// Feeds whole page-content (PAGE) files to the reader the way the OpenXML
// command meets them, from a file on disk, and saves what it read back into
// that file's document as it was read, as the save does, unedited and
// edited, after the file on disk has changed. Whatever the file holds, a
// file that was read is saved, and the saved document reads back as exactly
// the regions saved: unedited, the regions read; edited, the same with one
// re-marked, one retyped, one deleted and one added.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/format_table.h"
#include "formats/page_document.h"
#include "formats/page_reader.h"
#include "formats/page_writer.h"
#include "fuzz/fuzz_input_file.h"

namespace {

// The regions of a saved text, read as the reader reads a file; aborts when
// the text the writer made cannot be read.
std::vector<veld::Region> ReadBack(const std::string& text) {
  if (!veld::IsPageXml(text)) std::abort();
  const veld::ReadOutcome again = veld::ReadPageXml(text, veld::fuzzing::InputPath());
  if (again.result != veld::ReadResult::kRead) std::abort();
  return again.annotation.regions;
}

// Aborts unless `saved` are `expected` by type and points, in order.
void ExpectSame(const std::vector<veld::Region>& expected,
                const std::vector<veld::Region>& saved) {
  if (saved.size() != expected.size()) std::abort();
  for (std::size_t i = 0; i < saved.size(); ++i) {
    if (saved[i].regionType != expected[i].regionType) std::abort();
    if (saved[i].regionPoints != expected[i].regionPoints) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (!veld::IsPageXml(bytes)) return 0;
  const std::string path = veld::fuzzing::WriteInput(data, size);

  const veld::ReadOutcome read = veld::ReadAnnotationXml(path);
  // One outcome, and a reason exactly when the file was not read whole.
  if (read.reason.empty() != (read.result == veld::ReadResult::kRead)) std::abort();
  if (read.result != veld::ReadResult::kRead) return 0;
  if (read.dialect != veld::AnnotationDialect::kPage || read.format != "page") std::abort();
  const veld::ImageAnnotation& annotation = read.annotation;
  // Without a region read there is no document to save into: a save makes a
  // new one, which the own tests cover.
  if (annotation.regions.empty()) return 0;
  // Another program writes the file meanwhile: the save edits the document
  // that was read, not what is on disk now.
  const uint8_t changed[] = {'x'};
  veld::fuzzing::WriteInput(changed, sizeof changed);
  veld::PageWriteOptions options;
  options.now = "2030-01-01T00:00:00";

  std::string text;
  if (!veld::BuildPageXml(annotation, options, &text).ok()) std::abort();
  ExpectSame(annotation.regions, ReadBack(text));

  std::vector<std::size_t> drawn;  // the regions a save can edit: those with points
  for (std::size_t i = 0; i < annotation.regions.size(); ++i) {
    if (!annotation.regions[i].regionPoints.empty()) drawn.push_back(i);
  }
  veld::ImageAnnotation edited = annotation;
  const std::vector<cv::Point> box = {{1, 2}, {30, 2}, {30, 40}, {1, 40}};
  if (!drawn.empty()) edited.regions[drawn.front()].regionPoints = box;
  if (drawn.size() >= 2) edited.regions[drawn.back()].regionType = "caption";
  if (drawn.size() >= 3) edited.regions.erase(edited.regions.begin() + drawn[1]);
  edited.regions.push_back(veld::Region("table", "new", {{5, 6}, {50, 6}, {50, 60}, {5, 60}}));
  if (!veld::BuildPageXml(edited, options, &text).ok()) std::abort();
  ExpectSame(edited.regions, ReadBack(text));
  return 0;
}
