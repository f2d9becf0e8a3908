#include "model/file_name.h"

#include <fcntl.h>
#include <limits.h>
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

std::string CanonicalFilePath(const std::string& path) {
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
