/*
 * Opens a path once and takes every later answer, its kind, identity, size and bytes, from that
 * one descriptor, so a path replaced in between cannot mix two files. The shorter overloads pass
 * null for what the caller does not want, and the longest does the work. The size limit is applied
 * to the reported size and again while reading.
 */
#include "model/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "model/file_name.h"

namespace veld {

namespace {

// Meant for a mode that has already failed S_ISREG. The last line catches kinds the tests above do
// not name.
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder, not a file";
  if (S_ISFIFO(mode)) return "it is not a regular file but a pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is not a regular file but a device";
  if (S_ISSOCK(mode)) return "it is not a regular file but a socket";
  return "it is not a regular file";
}

// Closes the descriptor on every way out.
struct Descriptor {
  int fd;
  // A negative fd stands for a failed open and is left alone. A copy of this object would close
  // the same descriptor twice, so it is kept as one local.
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

std::string DescribeSize(std::size_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  const char* units[] = {"kB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes);
  // At least 1000 bytes arrive here, so the loop runs once or more and unit ends between 0 and 3.
  // 3400 gives "3.4 kB", 256000000 gives "256 MB", and beyond TB the number just grows.
  int unit = -1;
  while (value >= 1000 && unit < 3) {
    value /= 1000;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, value < 10 ? "%.1f %s" : "%.0f %s", value, units[unit]);
  return text;
}

Status ReadFileBytes(const std::string& path, std::size_t maxBytes, std::string* bytes) {
  return ReadFileBytes(path, maxBytes, bytes, nullptr);
}

Status ReadFileBytes(const std::string& path, std::size_t maxBytes, std::string* bytes,
                     std::optional<FileIdentity>* identity) {
  return ReadFileBytes(path, maxBytes, bytes, identity, nullptr);
}

Status ReadFileBytes(const std::string& path, std::size_t maxBytes, std::string* bytes,
                     std::optional<FileIdentity>* identity, std::string* canonical) {
  bytes->clear();
  // Without O_NONBLOCK, opening a pipe waits for a writer that never comes.
  constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
  Descriptor file{canonical != nullptr ? OpenWithCanonicalPath(path, kFlags, canonical)
                                       : open(path.c_str(), kFlags)};
  if (file.fd < 0) {
    if (errno == ENOENT) return Status::Missing("the file does not exist");
    return Status::Unreadable(std::strerror(errno));
  }
  struct stat info;
  if (fstat(file.fd, &info) != 0) return Status::Unreadable(std::strerror(errno));
  // Set before the kind is checked, so a caller also learns the identity of a folder or pipe that
  // is refused.
  if (identity != nullptr) *identity = FileIdentity{info.st_dev, info.st_ino};
  if (!S_ISREG(info.st_mode)) return Status::Refused(KindOf(info.st_mode));
  const auto size = static_cast<std::size_t>(info.st_size);
  if (size > maxBytes) {
    return Status::Refused("the file is " + DescribeSize(size) + ", more than the " +
                         DescribeSize(maxBytes) + " the tool reads");
  }
  // A regular file never blocks; the flag only mattered for the open.
  fcntl(file.fd, F_SETFL, fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);
  try {
    // The size is only a hint for the reservation. The loop reads until read returns 0, so a file
    // that shrinks or grows meanwhile gives what is really there.
    bytes->reserve(size);
    char buffer[1 << 16];
    for (;;) {
      const ssize_t got = read(file.fd, buffer, sizeof buffer);
      if (got < 0) {
        // A signal interrupted the read before any data came, so it is tried again.
        if (errno == EINTR) continue;
        // Kept at once, since later calls may overwrite errno before the message is built.
        const int error = errno;
        bytes->clear();
        return Status::Unreadable(std::string("the file could not be read to its end: ") +
                             std::strerror(error));
      }
      if (got == 0) break;
      // A file that grows while it is read stops at the limit all the same.
      if (bytes->size() + static_cast<std::size_t>(got) > maxBytes) {
        bytes->clear();
        return Status::Refused("the file grew past the " + DescribeSize(maxBytes) +
                             " the tool reads while it was read");
      }
      bytes->append(buffer, static_cast<std::size_t>(got));
    }
  } catch (const std::bad_alloc&) {
    bytes->clear();
    // clear alone may keep the reserved memory, and the message below needs some.
    bytes->shrink_to_fit();
    return Status::NoMemory("there is not enough memory to read the file (" + DescribeSize(size) +
                         ")");
  }
  return Status::Ok();
}

}  // namespace veld
