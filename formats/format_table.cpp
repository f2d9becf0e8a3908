/*
 * Picks the reader or writer for an annotation file by walking one static table of function
 * pointers. Reading loads the bytes, hands them to the first row that recognises them and stamps
 * the outcome with the format's id. The small functions at the top adapt the format-specific
 * readers and writers to the table's two signatures. The save dialog's filter text and its entry
 * numbers both come from the same list of entries, so they agree as long as that list alone
 * decides the order.
 */
#include "formats/format_table.h"

#include "formats/annotation_reader.h"
#include "formats/alto_reader.h"
#include "formats/annotation_writer.h"
#include "formats/hocr_reader.h"
#include "formats/page_document.h"
#include "formats/page_reader.h"
#include "formats/page_writer.h"
#include "formats/save_records.h"
#include "formats/voc_reader.h"
#include "formats/voc_writer.h"
#include "model/file_bytes.h"
#include "model/region_ids.h"

namespace veld {

namespace {

ReadOutcome ReadPage(std::string bytes, const std::string& file) {
  return ReadPageBytes(std::move(bytes), file);
}

ReadOutcome ReadDialects(std::string bytes, const std::string& /*file*/) {
  return ReadXmlDialects(std::move(bytes));
}

ReadOutcome ReadVoc(std::string bytes, const std::string& /*file*/) { return ReadVocXml(bytes); }

Status WriteVoc(const ImageAnnotation& annotation, const std::string& path,
                const FormatOptions& options) {
  return WriteVocXml(annotation, path, options.replace);
}

// Any XML that is no page-content, ALTO, hOCR or VOC file goes to the reader of
// the tool's own dialect and the polygon dialect, which tells the two apart
// by the first element inside the root.
bool NotPage(std::string_view bytes) { return !IsPageXml(bytes); }

// The own dialect's reading order is the order of its regions: they are
// written in reading order.
Status WriteOwn(const ImageAnnotation& annotation, const std::string& path,
                const FormatOptions& options) {
  // The reading order is applied only when it was made for the present number of regions; an empty
  // or outdated one leaves the regions in their list order.
  if (annotation.readingOrder.empty() ||
      annotation.readingOrderRegions != annotation.regions.size()) {
    return WriteAnnotationXml(ToXmlAnnotation(annotation), path, options.replace);
  }
  ImageAnnotation ordered = annotation;
  ordered.regions.clear();
  // The copied order refers to the old positions, so it is emptied once the regions themselves are
  // to carry it.
  ordered.readingOrder = {};
  for (const int position : AllInReadingOrder(annotation.readingOrder, annotation.regions.size())) {
    ordered.regions.push_back(annotation.regions[position]);
  }
  NumberRegionsFrom(ordered.regions);
  return WriteAnnotationXml(ToXmlAnnotation(ordered), path, options.replace);
}

Status WritePage(const ImageAnnotation& annotation, const std::string& path,
                 const FormatOptions& options) {
  PageWriteOptions page;
  page.now = options.now;
  page.upgradeTo2019 = options.upgrade;
  page.unplaced = options.unplaced;
  return WritePageXml(annotation, path, page, options.replace);
}

}  // namespace

// Built on the first call and kept for the life of the program, so pointers to its rows stay valid
// and can be compared to tell rows apart.
const std::vector<Format>& Formats() {
  // The order of the rows decides the reader. NotPage accepts whatever IsPageXml does not, so a
  // row with its own recogniser has to stand before "veld" to be reached.
  static const std::vector<Format> formats = {
      {"page", "PAGE XML (*.xml)", &IsPageXml, &ReadPage, &WritePage, true,
       "everything but the regions re-marked, retyped, deleted or added"},
      {"alto", nullptr, &IsAltoXml, &ReadAltoXml, nullptr, false,
       "nothing: text lines, words, styles and tags are lost"},
      {"hocr", nullptr, &IsHocr, &ReadHocr, nullptr, false,
       "nothing: lines, words and the rest of the page's HTML are lost"},
      // Before the dialects: its root is the polygon dialect's.
      {"voc", nullptr, &IsVocXml, &ReadVoc, &WriteVoc, false,
       "nothing: it is written anew from the regions' boxes"},
      {"veld", "MyType Files (*.xml)", &NotPage, &ReadDialects, &WriteOwn, false,
       "nothing: it is written anew from the regions"},
      {"polygon", nullptr, nullptr, &ReadDialects, nullptr, false,
       "nothing: masks, metadata and deleted objects are lost"},
      {"coco", nullptr, nullptr, nullptr, nullptr, false, "nothing"},
      {"yolo", nullptr, nullptr, nullptr, nullptr, false, "nothing"},
  };
  return formats;
}

const Format* FormatById(std::string_view id) {
  for (const Format& format : Formats()) {
    if (id == format.id) return &format;
  }
  return nullptr;
}

namespace {

// The save dialog's entries in their order: the tool's own dialect first
// (Enter takes it), then any files, then the other formats it writes.
std::vector<const Format*> SaveEntries() {
  const Format* own = FormatById("veld");
  // The own format stands in twice: entry 0 is its named entry and entry 1 is "All Files", which
  // writes the same format.
  std::vector<const Format*> entries = {own, own};
  for (const Format& format : Formats()) {
    if (format.saveEntry != nullptr && &format != own) entries.push_back(&format);
  }
  return entries;
}

}  // namespace

std::string SaveDialogFilter() {
  std::string filter;
  const std::vector<const Format*> entries = SaveEntries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // With the present table this gives "MyType Files (*.xml)|*.xml|All Files (*.*)|*.*|PAGE XML
    // (*.xml)|*.xml|", and the bar added after the loop makes the closing double bar.
    filter += i == 1 ? "All Files (*.*)|*.*|" : std::string(entries[i]->saveEntry) + "|*.xml|";
  }
  return filter + "|";
}

const Format* FormatOfSaveEntry(int index) {
  const std::vector<const Format*> entries = SaveEntries();
  // With the present table 0 and 1 give "veld", 2 gives "page", and -1 or 3 gives null.
  return index >= 0 && index < static_cast<int>(entries.size()) ? entries[index] : nullptr;
}

int SaveEntryOf(std::string_view format) {
  const std::vector<const Format*> entries = SaveEntries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The first match wins, so "veld" gives 0 and not the "All Files" entry at 1.
    if (format == entries[i]->id) return static_cast<int>(i);
  }
  return 0;
}

ReadOutcome ReadAnnotationXml(const std::string& path) { return ReadAnnotationXml(path, nullptr); }

ReadOutcome ReadAnnotationXml(const std::string& path, std::optional<FileIdentity>* identity) {
  std::string bytes;
  std::string file;
  const Status fileRead = ReadFileBytes(path, kMaxAnnotationFileBytes, &bytes, identity, &file);
  if (!fileRead.ok()) {
    ReadOutcome refused;
    // The kind comes from the file read, which keeps a file that could not be read apart from one
    // read and found malformed.
    refused.reason = fileRead.reason();
    refused.kind = fileRead.kind();
    refused.noRootElement = true;
    return refused;
  }
  return ReadAnnotationBytes(std::move(bytes), file);
}

ReadOutcome ReadAnnotationBytes(std::string bytes, const std::string& file) {
  for (const Format& format : Formats()) {
    // The recognisers only view the bytes. They are moved into the reader of the first row that
    // accepts them, and its answer is final: after a refusal no later row is tried.
    if (format.recognise == nullptr || format.read == nullptr || !format.recognise(bytes)) continue;
    ReadOutcome outcome = format.read(std::move(bytes), file);
    if (outcome.result == ReadResult::kRefused) outcome.kind = Status::Kind::kMalformed;
    if (outcome.result != ReadResult::kRefused) {
      // The reader of the own dialect reads the polygon dialect too.
      outcome.format = outcome.dialect == AnnotationDialect::kPolygon ? "polygon" : format.id;
    }
    return outcome;
  }
  ReadOutcome refused;
  refused.reason = "the file is of no annotation format";
  refused.kind = Status::Kind::kMalformed;
  return refused;
}

std::string FormatOfFile(const std::string& path) {
  std::string bytes;
  if (!ReadFileBytes(path, kMaxAnnotationFileBytes, &bytes).ok()) return "";
  // These tests keep the order of the table's rows, so a new format needs its place here too. The
  // dialect test comes last because it takes the bytes over.
  if (IsPageXml(bytes)) return "page";
  if (IsAltoXml(bytes)) return "alto";
  if (IsHocr(bytes)) return "hocr";
  if (IsVocXml(bytes)) return "voc";
  switch (XmlDialectOf(std::move(bytes))) {
    case AnnotationDialect::kOwn: return "veld";
    case AnnotationDialect::kPolygon: return "polygon";
    default: return "";
  }
}

}  // namespace veld
