/*
 * One stat call turns a path into a comparable device and inode pair.
 */
#include "model/file_identity.h"

#include <sys/stat.h>

namespace veld {

bool IdentifyFile(const std::string& path, FileIdentity* identity) {
  struct stat info;
  // With lstat, a symbolic link would get its own identity.
  if (stat(path.c_str(), &info) != 0) return false;
  identity->device = info.st_dev;
  identity->inode = info.st_ino;
  return true;
}

}  // namespace veld
