// Writes the crafted JPEGs of tests/support/crafted_jpegs.h (the files that
// start as a JPEG does; the fuzzer passes over the others) into the folder
// named on the command line, one file each under its name: the seeds
// of the decode fuzzer, as fuzz/corpus/decode_image holds them (made with
// `make_decode_seeds fuzz/corpus/decode_image` in the fuzzing build).

#include <cstdio>
#include <string>

#include "support/crafted_jpegs.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  for (const veld::testing::CraftedFile& file : veld::testing::CraftedImageFiles()) {
    if (file.bytes.compare(0, 2, "\xFF\xD8") != 0) continue;
    const std::string path = std::string(argv[1]) + "/" + file.name;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr || std::fwrite(file.bytes.data(), 1, file.bytes.size(), out) != file.bytes.size() ||
        std::fclose(out) != 0) {
      std::perror(path.c_str());
      return 1;
    }
  }
  return 0;
}
