#include "annotation_xml/annotation_writer.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <tinyxml.h>

namespace veld {
namespace {

// An element holding exactly one text node, also for an empty text: TinyXML
// then prints a start tag and an end tag, never the self-closing form.
TiXmlElement* TextElement(const char* tag, const std::string& text) {
  auto* element = new TiXmlElement(tag);
  element->LinkEndChild(new TiXmlText(text.c_str()));
  return element;
}

void BuildDocument(const XmlAnnotation& annotation, TiXmlDocument* document) {
  auto* root = new TiXmlElement("annotation");
  document->LinkEndChild(root);
  root->LinkEndChild(TextElement("imageName", annotation.imageName));
  root->LinkEndChild(TextElement("imageWidth", annotation.imageWidth));
  root->LinkEndChild(TextElement("imageHeight", annotation.imageHeight));
  for (const XmlRegion& region : annotation.regions) {
    auto* element = new TiXmlElement(region.regionClass.c_str());
    element->LinkEndChild(TextElement("regionID", region.regionID));
    element->LinkEndChild(TextElement("regionType", region.regionType));
    element->LinkEndChild(
        TextElement("regionCoordinate", FormatCoordinateList(region.regionPoints)));
    root->LinkEndChild(element);
  }
}

Status SystemError(const std::string& step, int error) {
  return Status::Error(step + ": " + std::strerror(error != 0 ? error : EIO));
}

// Writing through a link must replace the file it points to, as opening the
// link for writing would, and not swap the link for a plain file.
std::string ResolveLink(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  // A link that points nowhere has no real path; it is then replaced by the
  // file itself.
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string target = resolved;
  std::free(resolved);
  return target;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Read from /proc, because querying it through umask() means setting it for a
// moment, which could race with a file created by another thread.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 6, "Umask:") == 0) {
      return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
  }
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// mkstemp creates the file with mode 0600; the saved file should be as
// readable as one made by a plain fopen, or as the file it replaces.
mode_t ModeFor(const std::string& destination) {
  struct stat info;
  if (stat(destination.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    return info.st_mode & 07777;
  }
  return 0666 & ~CurrentUmask();
}

void SyncFolder(const std::string& folder) {
  // Makes the rename itself durable; a folder that cannot be opened or synced
  // does not make the written file any less complete, so this is best effort.
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

std::string FormatCoordinateList(const std::vector<cv::Point>& points) {
  std::string text;
  for (const cv::Point& point : points) {
    if (!text.empty()) text += ',';
    text += std::to_string(point.x);
    text += ',';
    text += std::to_string(point.y);
  }
  return text;
}

Status WriteAnnotationXml(const XmlAnnotation& annotation, const std::string& path) {
  TiXmlDocument document;
  BuildDocument(annotation, &document);

  const std::string destination = ResolveLink(path);
  const std::string folder = FolderOf(destination);
  std::string temporary = folder + (folder == "/" ? "" : "/") + ".veld-save-XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return SystemError("cannot create a file in \"" + folder + "\"", errno);

  if (fchmod(fd, ModeFor(destination)) != 0) {
    const int error = errno;
    close(fd);
    unlink(temporary.c_str());
    return SystemError("cannot set the file's permissions", error);
  }
  std::FILE* file = fdopen(fd, "w");
  if (file == nullptr) {
    const int error = errno;
    close(fd);
    unlink(temporary.c_str());
    return SystemError("cannot write the file", error);
  }

  errno = 0;
  bool written = document.SaveFile(file);
  int error = errno;
  // Most write errors (a full disk, a size limit) only show when the buffer
  // is flushed, so the flush and the sync are part of the write.
  if (written && std::fflush(file) != 0) {
    written = false;
    error = errno;
  }
  if (written && fsync(fileno(file)) != 0) {
    written = false;
    error = errno;
  }
  if (std::fclose(file) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) {
    unlink(temporary.c_str());
    return SystemError("cannot write the file", error);
  }

  if (std::rename(temporary.c_str(), destination.c_str()) != 0) {
    const int renameError = errno;
    unlink(temporary.c_str());
    return SystemError("cannot put the file in place", renameError);
  }
  SyncFolder(folder);
  return Status::Ok();
}

}  // namespace veld
