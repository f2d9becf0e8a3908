// The file that a fuzz target writes each input to, so that the reader meets
// it as the tool does: from a file on disk; and the folder its saves write
// to.
#ifndef VELD_FUZZ_FUZZ_INPUT_FILE_H_
#define VELD_FUZZ_FUZZ_INPUT_FILE_H_

#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

// A folder of one fuzzing process for the files its saves write, in memory
// where the system has a file system there (a save syncs each file it
// writes); made on first use and removed with its files at the end.
inline char outputFolder[] = "/dev/shm/veld-fuzz-out-XXXXXX";

// The path of the file `name` in that folder.
inline std::string OutputPath(const std::string& name) {
  static const bool made = [] {
    if (mkdtemp(outputFolder) == nullptr) {
      std::strcpy(outputFolder, "/tmp/veld-fuzz-out-XXXXXX");
      if (mkdtemp(outputFolder) == nullptr) std::abort();
    }
    std::atexit([] {
      if (DIR* dir = opendir(outputFolder)) {
        while (const dirent* entry = readdir(dir)) {
          const char* name = entry->d_name;
          if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
            unlinkat(dirfd(dir), name, 0);
          }
        }
        closedir(dir);
      }
      rmdir(outputFolder);
    });
    return true;
  }();
  static_cast<void>(made);
  return std::string(outputFolder) + "/" + name;
}

}  // namespace veld::fuzzing

#endif  // VELD_FUZZ_FUZZ_INPUT_FILE_H_
