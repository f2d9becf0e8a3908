// Which file a path names, whatever its spelling: "x", "./x", "dir/../x", a
// hard link and a symbolic link to it all name one file. The one rule by
// which the tool tells that two paths are the same file.
#ifndef VELD_MODEL_FILE_IDENTITY_H_
#define VELD_MODEL_FILE_IDENTITY_H_

#include <sys/types.h>

#include <string>
#include <tuple>

namespace veld {

// A file as the system knows it: the device it is on and its inode there.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;

  bool operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode;
  }
  bool operator<(const FileIdentity& other) const {
    return std::tie(device, inode) < std::tie(other.device, other.inode);
  }
};

// Sets *identity to that of the file at `path` (a narrow path; symbolic
// links followed) and returns true; false, leaving *identity as it was,
// when nothing is there or the path cannot be looked at (stat fails).
bool IdentifyFile(const std::string& path, FileIdentity* identity);

}  // namespace veld

#endif  // VELD_MODEL_FILE_IDENTITY_H_
