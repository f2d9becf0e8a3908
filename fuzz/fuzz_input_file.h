// The file that a fuzz target writes each input to, so that the reader meets
// it as the tool does: from a file on disk.
#ifndef VELD_FUZZ_FUZZ_INPUT_FILE_H_
#define VELD_FUZZ_FUZZ_INPUT_FILE_H_

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace veld::fuzzing {

// One file per fuzzing process, made on first use and removed at the end. A
// plain array, so that it outlives every other static at exit.
inline char inputPath[] = "/tmp/veld-fuzz-XXXXXX.xml";

inline const char* InputPath() {
  static const bool made = [] {
    const int fd = mkstemps(inputPath, 4);
    if (fd < 0) std::abort();
    close(fd);
    std::atexit([] { unlink(inputPath); });
    return true;
  }();
  static_cast<void>(made);
  return inputPath;
}

// Writes the `size` bytes at `data` to InputPath(), in place of the last
// input; aborts when it cannot.
inline const char* WriteInput(const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(InputPath(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
  return inputPath;
}

}  // namespace veld::fuzzing

#endif  // VELD_FUZZ_FUZZ_INPUT_FILE_H_
