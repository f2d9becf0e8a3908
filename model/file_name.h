#ifndef VELD_MODEL_FILE_NAME_H_
#define VELD_MODEL_FILE_NAME_H_

#include <string>

namespace veld {

// The part of `path` after its last separator: the image name that goes into
// annotation files. Both the backslash and '/' separate, so the same file gives
// the same name whichever way its path was written. Reading stops at a zero
// character. The whole text without a separator; empty when it ends with one.
std::string FileNameOfPath(const std::string& path);

// The canonical path of the file at `path` ("./a.xml", "dir/../a.xml" and a
// link to it give one name); empty when there is no such file.
std::string CanonicalFilePath(const std::string& path);

// Opens the file at `path` with open(2)'s `flags` and sets *canonical to its
// canonical path, as CanonicalFilePath gives it, from the open itself: a
// path with no link on its way is opened refusing links and is its own
// canonical path with its "." and ".." parts taken out (no system call more
// than the open, for a path from the root); any other is opened as open(2)
// opens it and named as the kernel names the file opened. The descriptor,
// or -1 with errno as open(2) sets it (and *canonical empty).
int OpenWithCanonicalPath(const std::string& path, int flags, std::string* canonical);

// The name offered for the annotation file of the image `imageName` (a file
// name, no folder): ".xml" in place of its last extension ("page 01.jpg"
// gives "page 01.xml"), added to a name without one ("scan", ".hidden").
// Never `imageName` itself: an image named "p.xml" gives "p.xml.xml", so
// that taking the offer cannot write over the image.
std::string AnnotationFileNameFor(const std::string& imageName);

}  // namespace veld

#endif  // VELD_MODEL_FILE_NAME_H_
