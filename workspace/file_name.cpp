/*
 * Returns what follows the last slash or backslash: "a/b\c.png" gives "c.png", "a/" an empty name.
 */
#include "workspace/file_name.h"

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

}  // namespace veld
