#include "model/file_name.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace veld {

std::string FileNameOfPath(const std::string& path) {
  std::string name;
  for (char c : path) {
    if (c == '\0') break;
    if (c == '\\' || c == '/') {
      name.clear();
    } else {
      name += c;
    }
  }
  return name;
}

namespace {

// `absolute` (from the root) with no ".", no empty part, and each ".."
// taking away the part before it, as the kernel walks a path in which no
// part is a link.
std::string LexicallyNormal(const std::string& absolute) {
  std::string normal;
  std::size_t begin = 0;
  while (begin <= absolute.size()) {
    std::size_t end = absolute.find('/', begin);
    if (end == std::string::npos) end = absolute.size();
    const std::string_view part(absolute.data() + begin, end - begin);
    if (part == "..") {
      normal.resize(normal.empty() ? 0 : normal.rfind('/'));
    } else if (!part.empty() && part != ".") {
      normal += '/';
      normal += part;
    }
    begin = end + 1;
  }
  return normal.empty() ? std::string("/") : normal;
}

// `path` opened with `flags` when no link is on its way, as most paths given
// have none: then the kernel's name of what the walk reached is the path
// itself with its "." and ".." parts taken out, found with one walk and no
// question of /proc. -1 when that is not so (a link, no file, no openat2);
// the full way then answers.
int OpenWithoutLinks(const std::string& path, int flags) {
#if defined(SYS_openat2) && defined(RESOLVE_NO_SYMLINKS)
  if (path.empty() || path.find('\0') != std::string::npos) return -1;
  open_how how{};
  how.flags = static_cast<unsigned>(flags) | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS;
  // Walked from the working folder itself, as the full way walks it.
  return static_cast<int>(syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how));
#else
  (void)path;
  (void)flags;
  return -1;
#endif
}

// The canonical path of `path`, opened without a link on its way; empty when
// the working folder has no name from the root.
std::string NormalPath(const std::string& path) {
  if (path.front() == '/') return LexicallyNormal(path);
  char folder[PATH_MAX + 1];
  if (getcwd(folder, sizeof folder) == nullptr || folder[0] != '/') return std::string();
  return LexicallyNormal(std::string(folder) + "/" + path);
}

// The kernel's own name of the file open as `fd`: one question, where
// realpath asks for each folder of a path in turn. Empty for a name the
// kernel cannot give as a path from the root ("(unreachable)" before it,
// outside a changed root).
std::string NameOfOpenFile(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char name[PATH_MAX + 1];
  const ssize_t length = readlink(link, name, sizeof name - 1);
  if (length > 0 && name[0] == '/') return std::string(name, static_cast<std::size_t>(length));
  return std::string();
}

}  // namespace

std::string CanonicalFilePath(const std::string& path) {
  std::string canonical;
  const int fd = OpenWithCanonicalPath(path, O_PATH, &canonical);
  if (fd >= 0) close(fd);
  return canonical;
}

int OpenWithCanonicalPath(const std::string& path, int flags, std::string* canonical) {
  canonical->clear();
  const int direct = OpenWithoutLinks(path, flags);
  if (direct >= 0) {
    *canonical = NormalPath(path);
    if (!canonical->empty()) return direct;
    close(direct);
  }
  if (path.find('\0') != std::string::npos) {
    errno = ENOENT;
    return -1;
  }
  const int fd = open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return -1;
  *canonical = NameOfOpenFile(fd);
  if (canonical->empty()) {
    // realpath where /proc is not there.
    std::error_code error;
    const std::filesystem::path full = std::filesystem::canonical(path, error);
    if (!error) *canonical = full.string();
  }
  return fd;
}

std::string AnnotationFileNameFor(const std::string& imageName) {
  const std::size_t dot = imageName.rfind('.');
  // A dot in front only starts the name of a hidden file.
  const std::string stem =
      dot == std::string::npos || dot == 0 ? imageName : imageName.substr(0, dot);
  const std::string name = stem + ".xml";
  return name == imageName ? imageName + ".xml" : name;
}

}  // namespace veld
