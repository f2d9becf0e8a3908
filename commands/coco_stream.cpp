#include "commands/coco_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace veld {

namespace {

Status Failed(const std::string& step) {
  return Status::Error("cannot " + step + ": " + std::strerror(errno));
}

// A file open for reading and writing in `folder` that no name reaches: made
// without one where the file system can (O_TMPFILE), else named and the name
// removed at once.
std::FILE* OpenSpillFile(const std::string& folder) {
  int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::string name = folder + "/.veld-spill-XXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return nullptr;
    unlink(name.c_str());
  }
  std::FILE* file = fdopen(fd, "w+b");
  if (file == nullptr) close(fd);
  return file;
}

bool Put(std::FILE* file, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

}  // namespace

CocoStream::~CocoStream() {
  if (spill_ != nullptr) std::fclose(spill_);
}

Status CocoStream::Open(const std::string& folder) {
  spill_ = OpenSpillFile(folder);
  if (spill_ == nullptr) return Failed("make a spill file in " + folder);
  if (!Put(out_, CocoText::Head())) return Failed("write the file");
  return Status::Ok();
}

Status CocoStream::Append(const CocoImagePart& part) {
  images_.clear();
  annotations_.clear();
  text_.Append(part, &images_, &annotations_);
  if (!Put(out_, images_)) return Failed("write the file");
  if (!Put(spill_, annotations_)) return Failed("write the spill file");
  return Status::Ok();
}

Status CocoStream::Finish() {
  if (!Put(out_, text_.Middle())) return Failed("write the file");
  if (std::fflush(spill_) != 0 || std::fseek(spill_, 0, SEEK_SET) != 0 || std::fflush(out_) != 0) {
    return Failed("read the spill file back");
  }
  // In the kernel, where it can: the annotations are most of the file, and
  // this copy is the batch's last work, which no other worker shares.
  const int from = fileno(spill_), to = fileno(out_);
  for (;;) {
    const ssize_t copied = copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
    if (copied > 0) continue;
    if (copied == 0) {
      if (std::fseek(spill_, 0, SEEK_END) != 0 || std::fseek(out_, 0, SEEK_END) != 0) {
        return Failed("write the file");
      }
      if (!Put(out_, text_.Tail()) || std::fflush(out_) != 0) return Failed("write the file");
      return Status::Ok();
    }
    break;  // not between these files (another file system, an old kernel): by hand
  }
  // On from where the kernel stopped: both files stand at their descriptors'
  // offsets.
  if (std::fseek(out_, 0, SEEK_END) != 0) return Failed("write the file");
  char buffer[1 << 16];
  std::size_t read;
  while ((read = std::fread(buffer, 1, sizeof buffer, spill_)) > 0) {
    if (std::fwrite(buffer, 1, read, out_) != read) return Failed("write the file");
  }
  if (std::ferror(spill_)) return Failed("read the spill file back");
  if (!Put(out_, text_.Tail()) || std::fflush(out_) != 0) return Failed("write the file");
  return Status::Ok();
}

}  // namespace veld
