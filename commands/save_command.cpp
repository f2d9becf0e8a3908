/*
 * Turns a page into an annotation, writes it to a file and records on the page what was written;
 * the rest decides where a save goes and what to ask first. A save runs TakePageSave,
 * WritePageSave and MarkPageWritten in that order, and PageSave carries its own annotation and
 * fingerprint so that the middle step needs no document. The hash of the written bytes ends up in
 * the page's AnnotationFile, where the next QuestionBeforeSaving compares it with the disk. Asking
 * is left to the caller: SavePage puts none of these questions itself.
 */
#include "commands/save_command.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <utility>

#include "formats/annotation_writer.h"
#include "formats/page_writer.h"
#include "model/file_bytes.h"
#include "model/file_name.h"
#include "model/region_ids.h"

namespace veld {

ImageAnnotation AnnotationOfPage(const Page& page) {
  ImageAnnotation annotation;
  annotation.imageName = page.image.name;
  annotation.imageWidth = std::to_string(page.image.size().width);
  annotation.imageHeight = std::to_string(page.image.size().height);
  annotation.regions.reserve(page.regions.size());
  // Where each region stands among those saved; -1 for one not saved.
  std::vector<int> saved(page.regions.size(), -1);
  for (std::size_t i = 0; i < page.regions.size(); ++i) {
    const Region& region = page.regions[i];
    // A region without points was never drawn: there is nothing to save of it.
    if (region.regionPoints.empty()) continue;
    saved[i] = static_cast<int>(annotation.regions.size());
    annotation.regions.push_back(region);
    // Cleared on the copy alone; the page's own region keeps its mark.
    annotation.regions.back().markedOn.reset();
  }
  NumberRegionsFrom(annotation.regions);
  annotation.readingOrder = page.order;
  // The page's order counts all regions, the annotation's just the saved ones, so each skipped
  // index is taken out. Going from the highest down keeps the indexes still to be removed valid:
  // with regions 1 and 3 of 5 skipped, 3 goes first and 1 still means region 1.
  for (int i = static_cast<int>(page.regions.size()); i-- > 0;) {
    if (saved[i] < 0) RemoveFromReadingOrder(&annotation.readingOrder, i);
  }
  annotation.readingOrderRegions = annotation.regions.size();
  return annotation;
}

std::string SuggestedSaveFile(const Page& page) {
  if (!page.file.empty()) return page.file.path;
  return (std::filesystem::path(page.image.path).parent_path() /
          AnnotationFileNameFor(page.image.name))
      .string();
}

PageSave TakePageSave(const Document& document, int page, const std::string& path,
                      const Format& format, const FormatOptions& options) {
  PageSave save;
  save.page = page;
  save.path = path;
  save.format = &format;
  save.options = options;
  save.annotation = AnnotationOfPage(document.page(page));
  // Must be taken together with the annotation, with no edit between them: the page is later
  // marked saved as of this fingerprint, not as of its state when the write ends.
  save.content = document.contentFingerprint(page);
  return save;
}

PageWritten WritePageSave(const PageSave& save) {
  PageWritten written;
  if (save.format->write == nullptr) {
    written.status = Status::Error(std::string("the tool does not write ") + save.format->id +
                                   " files");
    return written;
  }
  written.status = CheckSaveTarget(save.path);
  if (written.status.ok()) {
    written.status = save.format->write(save.annotation, save.path, save.options);
  }
  if (!written.status.ok()) return written;
  // What the save wrote, so that the next one can tell it from a change
  // another program made (OverwritesChangedSource).
  written.file = AnnotationFile{save.path, save.format->id};
  std::string bytes;
  // A failed read-back does not fail the save: the file is written, the hash stays unset, and
  // OverwritesChangedSource then goes by the regions' source instead.
  if (ReadFileBytes(save.path, kMaxAnnotationFileBytes, &bytes).ok()) {
    // std::hash need only give equal values within one run of the program, so this hash is no use
    // for comparing across runs.
    written.file.bytesHash = std::hash<std::string>{}(bytes);
  }
  return written;
}

void MarkPageWritten(Document& document, const PageSave& save, const PageWritten& written) {
  if (!written.status.ok()) return;
  document.MarkSaved(save.page, written.file, save.content);
}

Status SavePage(Document& document, int page, const std::string& path, const Format& format,
                const FormatOptions& options) {
  // The one range check of a save: TakePageSave uses the index as given.
  if (page < 0 || page >= document.pageCount()) return Status::Error("there is no such page");
  const PageSave save = TakePageSave(document, page, path, format, options);
  const PageWritten written = WritePageSave(save);
  MarkPageWritten(document, save, written);
  return written.status;
}

std::vector<SaveInPlace> PlanSaveInPlace(const Document& document) {
  std::vector<SaveInPlace> plan;
  for (int i = 0; i < document.pageCount(); ++i) {
    if (!document.changed(i)) continue;
    const Page& page = document.page(i);
    SaveInPlace step;
    step.page = i;
    step.path = SuggestedSaveFile(page);
    // Left null, the step's format makes ask() true, while its path still holds the file to offer.
    const Format* format = page.file.empty() ? nullptr : FormatById(page.file.format);
    // A file that could not be read is replaced only by the user's choice.
    if (format != nullptr && format->write != nullptr && !page.fileNotRead) step.format = format;
    plan.push_back(step);
  }
  return plan;
}

bool OverwritesChangedSource(const Document& document, int page, const std::string& path) {
  if (page < 0 || page >= document.pageCount()) return false;
  const std::string target = CanonicalFilePath(path);
  if (target.empty()) return false;
  const AnnotationFile& own = document.page(page).file;
  // A known hash settles the answer alone. After a save the file no longer holds the bytes the
  // regions were first read from, so comparing with those below would report the page's own save
  // as a change.
  if (own.bytesHash && CanonicalFilePath(own.path) == target) {
    std::string bytes;
    if (!ReadFileBytes(path, kMaxAnnotationFileBytes, &bytes).ok()) return true;
    return std::hash<std::string>{}(bytes) != *own.bytesHash;
  }
  for (const Region& region : document.page(page).regions) {
    const PageSource* source = region.pageSource.get();
    // The first region whose source is the target decides for the page; regions from elsewhere, or
    // drawn by hand, have no say.
    if (source == nullptr || !source->IsFrom(target)) continue;
    std::string bytes;
    if (!ReadFileBytes(path, kMaxAnnotationFileBytes, &bytes).ok()) return true;
    return source->bytes == nullptr || bytes != *source->bytes;
  }
  return false;
}

namespace {

// Whether `path` is the page's own file in `format`, its bytes still those
// the page last read there or wrote: a save there asks nothing, and the file
// need not be parsed again to know what it is (for a page of thousands of
// regions, that would be most of an autosave's time).
bool IsOwnFileAsLastSeen(const Document& document, int page, const std::string& path,
                         const Format& format) {
  // False here does not mean that the user is asked, only that QuestionBeforeSaving goes on to its
  // full checks.
  if (page < 0 || page >= document.pageCount()) return false;
  const AnnotationFile& own = document.page(page).file;
  if (!own.bytesHash || own.format != format.id) return false;
  const std::string target = CanonicalFilePath(path);
  if (target.empty() || CanonicalFilePath(own.path) != target) return false;
  std::string bytes;
  if (!ReadFileBytes(path, kMaxAnnotationFileBytes, &bytes).ok()) return false;
  return std::hash<std::string>{}(bytes) == *own.bytesHash;
}

}  // namespace

// Returns the first question that applies. A format that writes a new file asks about a foreign
// file before a changed one, since that loses everything the file holds. A format that edits its
// source asks about a change first, so that by the time the page's own path is let through, a
// change there has already been reported.
SaveQuestion QuestionBeforeSaving(const Document& document, int page, const std::string& path,
                                  const Format& format) {
  if (IsOwnFileAsLastSeen(document, page, path, format)) return SaveQuestion::kNone;
  if (!format.editsSource) {
    if (ReplacesForeignFile(path)) return SaveQuestion::kReplacesForeignFile;
    return OverwritesChangedSource(document, page, path) ? SaveQuestion::kOverwritesChangedSource
                                                         : SaveQuestion::kNone;
  }
  if (OverwritesChangedSource(document, page, path)) return SaveQuestion::kOverwritesChangedSource;
  const std::string base =
      page >= 0 && page < document.pageCount() ? PageBaseFile(AnnotationOfPage(document.page(page)))
                                               : std::string();
  // The page's own file (saved there before) is no other file either.
  const std::string own = page >= 0 && page < document.pageCount()
                              ? CanonicalFilePath(document.page(page).file.path)
                              : std::string();
  if (!own.empty() && CanonicalFilePath(path) == own) return SaveQuestion::kNone;
  return ReplacesOtherThanPageBase(path, base) ? SaveQuestion::kReplacesOtherFile
                                               : SaveQuestion::kNone;
}

bool ReplacesForeignFile(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // A file of no known format gives a name other than "veld" too, so it counts as foreign.
  return FormatOfFile(path) != "veld";
}

bool ReplacesOtherThanPageBase(const std::string& path, const std::string& pageBase) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // `pageBase` is compared as it stands, so it must already be a canonical path; when it is empty,
  // any existing regular file counts as another one.
  return pageBase.empty() || CanonicalFilePath(path) != pageBase;
}

}  // namespace veld
