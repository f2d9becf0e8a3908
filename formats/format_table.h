// The one table of annotation file formats. Each row says how a file of its
// format is told from its first bytes, how it is read into an annotation in
// image pixels, how an annotation is written as such a file, and what a save
// keeps of an existing file. Opening an annotation file, the save, the
// close-box question and `veld convert` all go through it; adding a format
// is one reader/writer pair and one row here.
#ifndef VELD_FORMATS_FORMAT_TABLE_H_
#define VELD_FORMATS_FORMAT_TABLE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/annotation_writer.h"
#include "formats/read_outcome.h"
#include "model/file_identity.h"
#include "model/records.h"
#include "model/status.h"

namespace veld {

// How a writer is asked to write.
struct FormatOptions {
  // The moment a new or edited document is stamped with (UTC as
  // "2024-05-01T12:00:00"); empty for now.
  std::string now;
  // Whether a page-content document of an older schema is given the newest
  // namespace (a conversion) instead of keeping its own.
  bool upgrade = false;
  // Where a writer names, in one line, what the written file could not hold
  // of what it was given ("" for nothing); null when no one asks.
  std::string* unplaced = nullptr;
  // How the file is put in place: through a link at the path or in place of
  // it, and whether the write clears its folder of stale temporary files.
  ReplaceOptions replace;
};

struct Format {
  // The name a format goes by in the code and on the command line ("veld").
  const char* id;
  // The save dialog's entry for it, as "Name (*.xml)"; null when the save
  // dialog does not offer it.
  const char* saveEntry;
  // Whether `bytes` (a file's first bytes, or all of them) are of this
  // format; null for a format told apart by the reader of the row before it.
  bool (*recognise)(std::string_view bytes);
  // Reads a whole file's `bytes`, read from the file whose canonical path
  // (CanonicalFilePath) is `file`; null when the tool does not read the
  // format.
  ReadOutcome (*read)(std::string bytes, const std::string& file);
  // Writes `annotation` (points in image pixels) as the file `path`,
  // replacing it whole or not at all; null when the format is not written
  // one file per image.
  Status (*write)(const ImageAnnotation& annotation, const std::string& path,
                  const FormatOptions& options);
  // Whether a save of regions read from a file of this format edits that
  // file's document (keeping what the tool does not show) instead of
  // writing a new one.
  bool editsSource;
  // What a save onto an existing file of this format keeps of it.
  const char* keeps;
};

// Every row, in the order in which files are recognised.
const std::vector<Format>& Formats();

// The row of `id`; null when there is none.
const Format* FormatById(std::string_view id);

// The save dialog's filter text for the entries of the formats it writes,
// each followed by "All Files (*.*)" after the first ("Name (*.xml)|*.xml|
// All Files (*.*)|*.*|...||"), and the format that entry `index` (from 0)
// writes; null for no entry.
std::string SaveDialogFilter();
const Format* FormatOfSaveEntry(int index);
// The entry of the save dialog that writes `format`; 0 (the first) when none
// does.
int SaveEntryOf(std::string_view format);

// Reads the annotation file at `path` (a narrow path) in whichever format its
// bytes are of; the outcome names the format. Refused, with the reason, when
// the file cannot be read (missing, no regular file, larger than
// kMaxAnnotationFileBytes) or its format's reader refuses it. Writes
// nothing to standard output.
ReadOutcome ReadAnnotationXml(const std::string& path);
// The same, with *identity as ReadFileBytes sets it for the file.
ReadOutcome ReadAnnotationXml(const std::string& path, std::optional<FileIdentity>* identity);
// The same for `bytes` already read from the file whose canonical path is
// `file`, as ReadFileBytes gives it.
ReadOutcome ReadAnnotationBytes(std::string bytes, const std::string& file);

// The id of the format the file at `path` is of, read from its first bytes;
// "" when it cannot be read or is of no format the tool reads.
std::string FormatOfFile(const std::string& path);

}  // namespace veld

#endif  // VELD_FORMATS_FORMAT_TABLE_H_
