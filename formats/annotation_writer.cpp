#include "formats/annotation_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>

#include <tinyxml.h>

#include "formats/xml_chars.h"
#include "model/quoted_text.h"
#include "model/region_types.h"

namespace veld {
namespace {

bool IsRegionClass(const std::string& name) {
  for (const char* regionClass : kRegionClasses) {
    if (name == regionClass) return true;
  }
  return false;
}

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

bool IsLink(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Writing through a link must replace the file it points to, as opening the
// link for writing would, and not swap the link for a plain file.
std::string ResolveLink(const std::string& path) {
  if (!IsLink(path)) return path;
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
// readable as one made by a plain fopen, or as the file it replaces. A link
// that is replaced is no file whose mode to keep.
mode_t ModeFor(const std::string& destination) {
  struct stat info;
  if (lstat(destination.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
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

constexpr char kTemporaryPrefix[] = ".veld-save-";
constexpr std::size_t kTemporaryPrefixLength = sizeof kTemporaryPrefix - 1;
// The six characters that mkstemp puts in place of "XXXXXX", and that a
// temporary file given its name later gets too.
constexpr std::size_t kTemporaryTailLength = 6;
constexpr char kTailCharacters[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool IsTailCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool IsTemporaryName(const char* name) {
  if (std::strncmp(name, kTemporaryPrefix, kTemporaryPrefixLength) != 0) return false;
  const char* tail = name + kTemporaryPrefixLength;
  if (std::strlen(tail) != kTemporaryTailLength) return false;
  for (const char* c = tail; *c != '\0'; ++c) {
    if (!IsTailCharacter(*c)) return false;
  }
  return true;
}

std::string InFolder(const std::string& folder, const std::string& name) {
  return folder + (folder == "/" ? "" : "/") + name;
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The count that StaleTemporaryScans reports.
std::atomic<long long> staleTemporaryScans{0};

// Six characters for a hidden name. A name that is taken is simply tried
// again, so they need to be unlikely to repeat, not unpredictable.
std::string RandomTail() {
  unsigned char bytes[kTemporaryTailLength];
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    unsigned long mix = static_cast<unsigned long>(now.tv_nsec) ^
                        (static_cast<unsigned long>(getpid()) << 20) ^
                        static_cast<unsigned long>(now.tv_sec);
    for (unsigned char& byte : bytes) {
      byte = static_cast<unsigned char>(mix);
      mix = mix * 6364136223846793005UL + 1442695040888963407UL;
    }
  }
  std::string tail;
  for (unsigned char byte : bytes) tail += kTailCharacters[byte % (sizeof kTailCharacters - 1)];
  return tail;
}

// The file a save writes before it is renamed over the target: unnamed while
// it is written, where the file system allows, so that nothing of it stays
// when the process dies.
struct Temporary {
  int fd = -1;
  std::string path;  // empty while the file has no name
};

Status CreateTemporary(const std::string& folder, Temporary* temporary) {
  temporary->fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (temporary->fd >= 0) return Status::Ok();
  // File systems without unnamed files refuse with EOPNOTSUPP; kernels that
  // do not know O_TMPFILE see a folder opened for writing (EISDIR) or an
  // unknown flag (EINVAL). Every other error is the folder's own.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    return SystemError("cannot create a file in \"" + folder + "\"", errno);
  }
  std::string path = InFolder(folder, std::string(kTemporaryPrefix) + "XXXXXX");
  temporary->fd = mkstemp(path.data());
  if (temporary->fd < 0) return SystemError("cannot create a file in \"" + folder + "\"", errno);
  temporary->path = path;
  return Status::Ok();
}

// Gives an unnamed temporary file its hidden name, which the rename then
// moves over the target (a link cannot replace a file).
Status NameTemporary(const std::string& folder, Temporary* temporary) {
  if (!temporary->path.empty()) return Status::Ok();
  const std::string self = "/proc/self/fd/" + std::to_string(temporary->fd);
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    const std::string path = InFolder(folder, kTemporaryPrefix + RandomTail());
    int linked = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
    // Without /proc, linking the descriptor itself needs a privilege that
    // root has.
    if (linked != 0 && errno == ENOENT) {
      linked = linkat(temporary->fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
    }
    if (linked == 0) {
      temporary->path = path;
      return Status::Ok();
    }
    error = errno;
  }
  return SystemError("cannot put the file in place", error);
}

void RemoveTemporary(const Temporary& temporary) {
  if (!temporary.path.empty()) unlink(temporary.path.c_str());
}

// What a target that is not a regular file is, in words.
std::string KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "no regular file";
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

void RemoveStaleTemporaries(const std::string& folder, const std::set<std::string>& keep) {
  ++staleTemporaryScans;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  const time_t now = time(nullptr);
  while (const dirent* entry = readdir(dir)) {
    if (!IsTemporaryName(entry->d_name) || keep.count(entry->d_name) > 0) continue;
    struct stat info;
    if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode) || now - info.st_mtime < kStaleTemporaryMinutes * 60) {
      continue;
    }
    unlinkat(dirfd(dir), entry->d_name, 0);
  }
  closedir(dir);
}

long long StaleTemporaryScans() { return staleTemporaryScans.load(); }

Status CheckSaveTarget(const std::string& path) {
  struct stat info;
  // Nothing there is a new file; any other fault of the path is one that
  // the write meets and names.
  if (stat(path.c_str(), &info) != 0) return Status::Ok();
  if (S_ISDIR(info.st_mode)) return Status::Error("it is a folder, not a file");
  if (!S_ISREG(info.st_mode)) {
    return Status::Error("it is " + KindOf(info.st_mode) + ", not a regular file");
  }
  if ((info.st_mode & 0222) == 0) return Status::Error("the file is read-only");
  return Status::Ok();
}

Status CheckAnnotationTexts(const XmlAnnotation& annotation) {
  Status status = CheckXmlValue(annotation.imageName, "the image name");
  if (status.ok()) status = CheckXmlValue(annotation.imageWidth, "the image width");
  if (status.ok()) status = CheckXmlValue(annotation.imageHeight, "the image height");
  if (!status.ok()) return status;
  for (std::size_t i = 0; i < annotation.regions.size(); ++i) {
    const XmlRegion& region = annotation.regions[i];
    // The message is made only for a value that fails: a file can hold a
    // million regions.
    if (!IsXmlText(region.regionID)) {
      return CheckXmlValue(region.regionID, "the id of " + RegionForMessage(i, ""));
    }
    if (!IsXmlText(region.regionType)) {
      return CheckXmlValue(region.regionType,
                           "the type of " + RegionForMessage(i, region.regionID));
    }
    // Printed as a tag name, which a text of any other form could break.
    if (!IsRegionClass(region.regionClass)) {
      return Status::Error("the class of " + RegionForMessage(i, region.regionID) + ", " +
                           (IsXmlText(region.regionClass) ? QuoteForMessage(region.regionClass)
                                                          : std::string("a text XML cannot hold")) +
                           ", is none of the region classes");
    }
  }
  return Status::Ok();
}

Status WriteAnnotationXml(const XmlAnnotation& annotation, const std::string& path,
                          const ReplaceOptions& options) {
  const Status texts = CheckAnnotationTexts(annotation);
  if (!texts.ok()) return texts;
  TiXmlDocument document;
  BuildDocument(annotation, &document);
  return WriteFileReplacing(
      path, [&document](std::FILE* file) { return document.SaveFile(file); }, options);
}

Status WriteBytesReplacing(const std::string& path, std::string_view bytes,
                           const ReplaceOptions& options) {
  return WriteFileReplacing(
      path,
      [bytes](std::FILE* file) {
        return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
      },
      options);
}

Status WriteFileReplacing(const std::string& path, const std::function<bool(std::FILE*)>& print,
                          const ReplaceOptions& options) {
  // A link that is replaced itself may point at anything: only what it
  // points to could not be swapped for a regular file.
  const bool linkReplaced = !options.followLink && IsLink(path);
  if (!linkReplaced) {
    const Status target = CheckSaveTarget(path);
    if (!target.ok()) return target;
  }

  const std::string destination = options.followLink ? ResolveLink(path) : path;
  const std::string folder = FolderOf(destination);
  if (options.removeStaleTemporaries) RemoveStaleTemporaries(folder, {NameOf(destination)});

  Temporary temporary;
  const Status created = CreateTemporary(folder, &temporary);
  if (!created.ok()) return created;

  if (fchmod(temporary.fd, ModeFor(destination)) != 0) {
    const int error = errno;
    close(temporary.fd);
    RemoveTemporary(temporary);
    return SystemError("cannot set the file's permissions", error);
  }
  std::FILE* file = fdopen(temporary.fd, "w");
  if (file == nullptr) {
    const int error = errno;
    close(temporary.fd);
    RemoveTemporary(temporary);
    return SystemError("cannot write the file", error);
  }

  bool written;
  int error;
  Status named = Status::Ok();
  {
    // Also over the close: after a failed flush the buffer still holds bytes,
    // which the close tries to write once more.
    const FileSizeSignalIgnored sizeLimitReported;
    errno = 0;
    written = print(file);
    error = errno;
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
    if (written) named = NameTemporary(folder, &temporary);
    if (std::fclose(file) != 0 && written && named.ok()) {
      written = false;
      error = errno;
    }
  }
  if (!written || !named.ok()) {
    RemoveTemporary(temporary);
    return written ? named : SystemError("cannot write the file", error);
  }

  if (std::rename(temporary.path.c_str(), destination.c_str()) != 0) {
    const int renameError = errno;
    RemoveTemporary(temporary);
    return SystemError("cannot put the file in place", renameError);
  }
  SyncFolder(folder);
  return Status::Ok();
}

FileSizeSignalIgnored::FileSizeSignalIgnored() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  restore_ = sigaction(SIGXFSZ, &ignore, &saved_) == 0;
}

FileSizeSignalIgnored::~FileSizeSignalIgnored() {
  if (restore_) sigaction(SIGXFSZ, &saved_, nullptr);
}

}  // namespace veld

