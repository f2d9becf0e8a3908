// The writer of the tool's own annotation dialect: one file per image, root
// "annotation", then "imageName", "imageWidth", "imageHeight" and one element
// per region, named by its region class and holding "regionID", "regionType"
// and "regionCoordinate". The bytes are those of TinyXML's printer: four
// spaces per level, no declaration, texts entity-escaped, LF line ends here.
#ifndef VELD_FORMATS_ANNOTATION_WRITER_H_
#define VELD_FORMATS_ANNOTATION_WRITER_H_

#include <signal.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <opencv2/core.hpp>

#include "formats/xml_records.h"
#include "model/status.h"

namespace veld {

// How long a temporary file of a save must have gone unmodified before a later
// save takes it for the leftover of a save that died and removes it. A save
// in progress keeps writing to its file, or holds it for a moment only.
inline constexpr int kStaleTemporaryMinutes = 10;

// How WriteFileReplacing treats the path it replaces and the folder it writes
// into.
struct ReplaceOptions {
  // Whether a symbolic link at the path is followed, so that the file it
  // points to is replaced (a save in place, as an editor saves through a
  // link), or is itself replaced by the new file, whatever it points to, so
  // that nothing outside the link's folder is written (a batch writing into
  // a folder of its own). A link replaced itself is no target that
  // CheckSaveTarget refuses, and the new file gets a new file's mode.
  bool followLink = true;
  // Whether the write first removes the stale temporary files of its folder
  // (RemoveStaleTemporaries), which reads the whole folder. A batch that
  // writes many files into one folder removes them once, before its first
  // write, and writes with this false, so that its work grows with the
  // number of its files alone.
  bool removeStaleTemporaries = true;
};

// Writes `annotation` to the file at `path` (a narrow path, created or
// replaced). All texts are written as they stand, escaped by TinyXML ("&" is
// always written "&amp;", also before "#x", so that a name such as
// "a&#x41;.jpg" reads back as itself; a tab, line feed or carriage return as
// a character reference, "&#x09;", which reads back as itself where a raw
// one would be taken for white space).
//
// First the texts are checked (CheckAnnotationTexts): an annotation with a
// text XML cannot hold is refused, with the reason naming it, before
// anything is written.
//
// First the target is checked (CheckSaveTarget); a refused target is not
// touched and nothing is created.
//
// The file is replaced whole or not at all: the document goes to a temporary
// file beside it, which is flushed to disk and then renamed over `path`. A
// symbolic link at `path` is followed, so the file it points to is replaced
// (a link that points nowhere is replaced itself).
// The temporary file has no name while it is written (O_TMPFILE), so that a
// save that dies (killed, the machine going down) leaves nothing behind; it is
// given a hidden name, ".veld-save-" and six letters or digits, only for the
// moment between its last byte and the rename. Where the file system cannot
// make unnamed files, the hidden name is made first and the file written
// under it. Each save also removes, from the folder it writes to, the regular
// files of exactly that name pattern that have not been modified for
// kStaleTemporaryMinutes: those are what dead saves left. The file that this
// save replaces is never removed that way, whatever its name.
// A new file gets the mode that creating it plainly would give (0666 less the
// umask); a replaced file keeps its mode.
//
// A file size limit (RLIMIT_FSIZE) would end the process with SIGXFSZ at the
// first byte beyond it; the signal is ignored while the file is written, so
// that the write fails with "File too large" instead. The disposition the
// process had is restored afterwards.
//
// Returns an error whose reason names the failed step and the system's reason
// ("Permission denied", "No such file or directory", "File too large", ...)
// when the file cannot be written. Then the file at `path`, if any, is left
// exactly as it was and no temporary file remains. Because of the rename, the
// folder itself must be writable, even when the file in it is.
//
// `options` may instead have a link at `path` replaced itself, and the
// folder's stale temporary files left to the caller (ReplaceOptions).
Status WriteAnnotationXml(const XmlAnnotation& annotation, const std::string& path,
                          const ReplaceOptions& options = {});

// Ok when XML can hold every text that WriteAnnotationXml writes of
// `annotation` (CheckXmlValue): the image name, width and height, and each
// region's id and type; and when each region's class is one of
// kRegionClasses, as its tag name. Otherwise an error naming the text and
// its region: "the type of region \"2\" holds the byte 0xFF, which is not
// UTF-8 (after \"para\"): XML cannot hold it".
Status CheckAnnotationTexts(const XmlAnnotation& annotation);

// Ignores SIGXFSZ while it lives: past a file size limit a write then fails
// with EFBIG, which is reported, instead of ending the process. The signal's
// disposition is the process's: threads that write at once hold one for all
// their writes (a batch of several workers), so that none restores it while
// another writes.
class FileSizeSignalIgnored {
 public:
  FileSizeSignalIgnored();
  ~FileSizeSignalIgnored();
  FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
  FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

 private:
  struct sigaction saved_ {};
  bool restore_ = false;
};

// Replaces the file at `path` with what `print` writes to the stream it is
// given (returning false on a failed write), the way WriteAnnotationXml
// replaces its file: whole or not at all, through a temporary file beside
// it, with every failure reported and the old file then kept. All files the
// tool writes are written through here.
Status WriteFileReplacing(const std::string& path, const std::function<bool(std::FILE*)>& print,
                          const ReplaceOptions& options = {});

// WriteFileReplacing of the bytes `bytes`.
Status WriteBytesReplacing(const std::string& path, std::string_view bytes,
                           const ReplaceOptions& options = {});

// Removes from `folder` what saves that died left there: the regular files
// named ".veld-save-" and six letters or digits that have not been modified
// for kStaleTemporaryMinutes, except those whose names `keep` holds (the
// files about to be written, which are replaced, never removed). Best effort:
// a leftover that cannot be removed, or a folder that cannot be read, is
// passed over in silence. Reads the folder once.
void RemoveStaleTemporaries(const std::string& folder, const std::set<std::string>& keep);

// How many times this process has read a folder for stale temporary files
// (RemoveStaleTemporaries, and each write that removes them itself): for the
// tests of how often a batch reads its folders.
long long StaleTemporaryScans();

// Whether WriteAnnotationXml may replace what stands at `path` (a narrow
// path; a symbolic link is followed). Ok when nothing is there, or a regular
// file with at least one write permission bit. An error saying why not for a
// folder, a named pipe, a device or a socket, which a save must not swap for
// a regular file, and for a file without any write bit ("the file is
// read-only"): the mode is checked, not the permission of the caller, because
// root could rename over the file. Looks with stat() only and never opens
// anything, as opening a named pipe would block.
Status CheckSaveTarget(const std::string& path);

// The text of a "regionCoordinate" element: x1,y1,x2,y2,... with every number
// in plain decimal ("-3", "15") and single commas between them; "" for no
// points.
std::string FormatCoordinateList(const std::vector<cv::Point>& points);

}  // namespace veld

#endif  // VELD_FORMATS_ANNOTATION_WRITER_H_
