#include "model/file_name.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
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

// Whether `path` has none of the parts that a canonical path never has:
// empty, ".", ".." and a doubled or trailing separator.
bool IsLexicallyCanonical(const std::string& path) {
  if (path.empty() || path.back() == '/') return false;
  std::size_t begin = path.front() == '/' ? 1 : 0;
  while (begin <= path.size()) {
    std::size_t end = path.find('/', begin);
    if (end == std::string::npos) end = path.size();
    const std::size_t length = end - begin;
    if (length == 0) return false;
    if (path[begin] == '.' && (length == 1 || (length == 2 && path[begin + 1] == '.'))) {
      return false;
    }
    begin = end + 1;
  }
  return true;
}

// The canonical path of `path` when no link is on its way and it is already
// canonical in form, as most paths given are: then the path the walk took is
// the kernel's name of what it reached, found with one walk and no question
// of /proc. Empty when that is not so (a link, no file, no openat2); the full
// way then answers.
std::string CanonicalWithoutLinks(const std::string& path) {
#if defined(SYS_openat2) && defined(RESOLVE_NO_SYMLINKS)
  if (!IsLexicallyCanonical(path)) return std::string();
  std::string absolute;
  if (path.front() != '/') {
    char folder[PATH_MAX + 1];
    if (getcwd(folder, sizeof folder) == nullptr || folder[0] != '/') return std::string();
    absolute = folder;
    if (absolute != "/") absolute += '/';
  }
  absolute += path;
  open_how how{};
  how.flags = O_PATH | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS;
  // Walked from the working folder itself, as the full way walks it.
  const long fd = syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
  if (fd < 0) return std::string();
  close(static_cast<int>(fd));
  return absolute;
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
