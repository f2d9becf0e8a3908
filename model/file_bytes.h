// Reading a whole file that the user chose: a page image or an annotation
// file. The one place where the tool reads a file's bytes.
#ifndef VELD_MODEL_FILE_BYTES_H_
#define VELD_MODEL_FILE_BYTES_H_

#include <cstddef>
#include <optional>
#include <string>

#include "model/file_identity.h"
#include "model/status.h"

namespace veld {

// Reads the regular file at `path` (native narrow encoding) whole into
// *bytes. Only a regular file (or a link to one) is read: a folder, a pipe, a
// device or a socket is refused unread, and the check is made on the opened
// file itself, which is opened without blocking, so that a pipe named in
// place of a file can never hang the tool. A file of more than `maxBytes`
// bytes is refused before it is read. On failure *bytes is left empty and
// the reason says why ("the file does not exist", "it is a folder, not a
// file", "it is not a regular file but a pipe", "the file is 3.2 GB, more
// than the 256 MB ...", or the system's reason).
Status ReadFileBytes(const std::string& path, std::size_t maxBytes, std::string* bytes);
// The same, with *identity set to the identity of the file opened (of any
// kind, from the opened file itself) once it is open; left as it was when
// the file cannot be opened or looked at. Spares a caller that must know
// which files it read a stat of each.
Status ReadFileBytes(const std::string& path, std::size_t maxBytes, std::string* bytes,
                     std::optional<FileIdentity>* identity);
// The same, with *canonical set, once the file is open, to its canonical
// path as CanonicalFilePath gives it, found by the open itself
// (OpenWithCanonicalPath); empty when the file cannot be opened. `identity`
// may be null.
Status ReadFileBytes(const std::string& path, std::size_t maxBytes, std::string* bytes,
                     std::optional<FileIdentity>* identity, std::string* canonical);

// "12 bytes", "3.4 kB", "256 MB", "1.5 GB": a size in bytes for a message.
std::string DescribeSize(std::size_t bytes);

}  // namespace veld

#endif  // VELD_MODEL_FILE_BYTES_H_
