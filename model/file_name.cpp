#include "model/file_name.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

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

// The canonical path of `path` when no link is on its way, as most paths
// given have none: then the kernel's name of what the walk reached is the
// path itself with its "." and ".." parts taken out, found with one walk and
// no question of /proc. Empty when that is not so (a link, no file, no
// openat2); the full way then answers.
std::string CanonicalWithoutLinks(const std::string& path) {
#if defined(SYS_openat2) && defined(RESOLVE_NO_SYMLINKS)
  if (path.empty()) return std::string();
  open_how how{};
  how.flags = O_PATH | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS;
  // Walked from the working folder itself, as the full way walks it.
  const long fd = syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
  if (fd < 0) return std::string();
  close(static_cast<int>(fd));
  if (path.front() == '/') return LexicallyNormal(path);
  char folder[PATH_MAX + 1];
  if (getcwd(folder, sizeof folder) == nullptr || folder[0] != '/') return std::string();
  return LexicallyNormal(std::string(folder) + "/" + path);
#else
  (void)path;
  return std::string();
#endif
}

}  // namespace

std::string CanonicalFilePath(const std::string& path) {
  if (path.find('\0') == std::string::npos) {
    std::string canonical = CanonicalWithoutLinks(path);
    if (!canonical.empty()) return canonical;
  }
  // The kernel's own name of the file it reaches by the path: one walk of
  // the path, where realpath asks for each folder of it in turn (a quarter of
  // the read of a small annotation file). realpath where /proc is not there.
  if (path.find('\0') == std::string::npos) {
    const int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) return std::string();
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char name[PATH_MAX + 1];
    const ssize_t length = readlink(link, name, sizeof name - 1);
    close(fd);
    // A name the kernel cannot give as a path from the root ("(unreachable)"
    // before it, outside a changed root) goes to realpath.
    if (length > 0 && name[0] == '/') return std::string(name, static_cast<std::size_t>(length));
  }
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::canonical(path, error);
  return error ? std::string() : canonical.string();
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
