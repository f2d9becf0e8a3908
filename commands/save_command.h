// The "SaveXML" command's core: what each page is saved as, where it goes,
// and the checks a save asks the user about before it writes.
#ifndef VELD_COMMANDS_SAVE_COMMAND_H_
#define VELD_COMMANDS_SAVE_COMMAND_H_

#include <cstdint>
#include <string>
#include <vector>

#include "formats/annotation_writer.h"  // CheckSaveTarget: what no save may write to
#include "formats/format_table.h"
#include "model/document.h"
#include "model/records.h"
#include "model/status.h"

namespace veld {

// The annotation a save writes for `page`: the image's name and real size
// ("%d"), and its regions that have points, in order, numbered from "0", in
// the image's pixels.
ImageAnnotation AnnotationOfPage(const Page& page);

// The file a save offers for `page`: its file (the one its regions were read
// from, or the one it was saved to last), otherwise its image's name with
// ".xml" in place of the extension, in the image's folder.
std::string SuggestedSaveFile(const Page& page);

// Writes page `page` of `document` as the file `path` in `format`, and marks
// it saved there, with the hash of the bytes written. Fails, with the reason, when the target is no file to
// replace (CheckSaveTarget), the format is not written one file per image,
// or the write fails; the document is then unchanged.
Status SavePage(Document& document, int page, const std::string& path, const Format& format,
                const FormatOptions& options = FormatOptions());

// SavePage in three steps, so that the writing, which takes the time, can
// run on another thread while the user goes on: what to write, taken from
// the document; the write, which touches no document; and the marking.
struct PageSave {
  int page = -1;
  std::string path;
  const Format* format = nullptr;  // of the formats table, which outlives it
  FormatOptions options;
  ImageAnnotation annotation;  // AnnotationOfPage when taken
  std::uint64_t content = 0;   // the page's contentFingerprint then
};
struct PageWritten {
  Status status;
  AnnotationFile file;  // on success: the path, the format and the bytes' hash
};
PageSave TakePageSave(const Document& document, int page, const std::string& path,
                      const Format& format, const FormatOptions& options = FormatOptions());
// Fails as SavePage does. Safe on any thread, but one write at a time to a path.
PageWritten WritePageSave(const PageSave& save);
// Marks the page saved in the file written, as of when the save was taken
// (Document::MarkSaved); nothing for a failed write.
void MarkPageWritten(Document& document, const PageSave& save, const PageWritten& written);

// One page of a save in place (Ctrl+S).
struct SaveInPlace {
  int page = -1;
  // Where it goes and in which format; empty when the user must be asked
  // (a page never saved, or one read from a format the tool does not
  // write), with `path` then the file to offer.
  std::string path;
  const Format* format = nullptr;
  bool ask() const { return format == nullptr; }
};

// The pages a save in place writes: every page that has changed since it
// was last saved, in page order; none when nothing changed. A page whose
// file could not be read (Page::fileNotRead) is asked for.
std::vector<SaveInPlace> PlanSaveInPlace(const Document& document);

// Whether saving page `page` onto `path` would write over a change another
// program made to that file: `path` is the page's own file and its bytes on
// disk are no longer those the page last read from it or wrote there
// (AnnotationFile::bytesHash), or, when that is not known, `path` is the
// page-content document the page's regions came from and its bytes are no
// longer those read. A file that cannot be read counts as changed; false for
// any other target and where nothing is.
bool OverwritesChangedSource(const Document& document, int page, const std::string& path);

// What a save of page `page` as `path` in `format` must ask before it writes.
enum class SaveQuestion {
  kNone,
  // `path` is a file of another kind than the tool's own dialect, which a
  // new file would replace with all it holds (ReplacesForeignFile).
  kReplacesForeignFile,
  // The save edits the document the regions came from, and `path` is an
  // existing file other than that document (ReplacesOtherThanPageBase).
  kReplacesOtherFile,
  // `path` is the page's own file or the document its regions came from,
  // changed on disk since it was read or saved (OverwritesChangedSource):
  // saving drops that change.
  kOverwritesChangedSource,
};
SaveQuestion QuestionBeforeSaving(const Document& document, int page, const std::string& path,
                                  const Format& format);

// Whether saving to `path` (a narrow path; a symbolic link is followed) would
// replace a file that is not of the tool's own dialect: an existing regular
// file of any other content, such as an empty file, other XML, a
// polygon-dialect file (whose masks, metadata and deleted objects the tool
// never reads), or one that cannot be read. Replacing such a file loses what
// it holds, so the user is asked first. False when nothing is there, for what
// is no regular file (the writer refuses those) and for a file of the own
// dialect: saving back over the file that was opened is the everyday case.
bool ReplacesForeignFile(const std::string& path);

// Whether saving a page-content file to `path` would replace a file other
// than `pageBase`, the document its regions came from ("" for none), which a
// save edits and keeps: an existing regular file of any other content.
bool ReplacesOtherThanPageBase(const std::string& path, const std::string& pageBase);

}  // namespace veld

#endif  // VELD_COMMANDS_SAVE_COMMAND_H_
