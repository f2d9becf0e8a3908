#include "model/file_name.h"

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
