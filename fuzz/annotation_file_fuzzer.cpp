// Feeds whole annotation files to the reader, the way the OpenXML command
// meets them: from a file on disk. Whatever it reads must also survive the
// conversion of its sizes and points into a cell of the canvas.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "annotation_xml/annotation_reader.h"
#include "annotation_xml/load_annotations.h"

namespace {

// One file per fuzzing process, rewritten for every input and removed at the
// end. A plain array, so that it outlives every other static at exit.
char inputPath[] = "/tmp/veld-fuzz-XXXXXX.xml";

const char* InputPath() {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = InputPath();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);

  const veld::ReadOutcome outcome = veld::ReadAnnotationXml(path);
  if (!outcome.hasAnnotation) return 0;
  for (const veld::Region& region : outcome.annotation.regions) {
    std::vector<cv::Point> scaled;
    veld::ScalePointsToCell(cv::Size(300, 400), region.regionPoints, outcome.annotation, &scaled);
  }
  return 0;
}
