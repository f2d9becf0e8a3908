// Loads an annotation file of a million regions onto a 1 x 1 image, the way
// OpenXML does, and prints the time, the peak resident memory of the process
// and the memory the loaded regions hold afterwards. With --read-only it only
// reads the file (ReadAnnotationXml), to tell the reader's share of the peak
// from the rest of the load. Not a Google Benchmark: a peak is a property of
// a whole process, so it runs alone, once.
//
// The file is made on the first run, in a process of its own (the program
// runs itself again), so that the writer's memory is not in the peak.
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench_pages.h"
#include "commands/load_annotations.h"
#include "formats/annotation_writer.h"
#include "formats/format_table.h"
#include "marking/region_marker.h"
#include "model/document.h"

namespace {

constexpr int kRegions = 1000000;

double PeakMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double ResidentMb() {
  long pages = 0, resident = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(statm);
  return static_cast<double>(resident) * sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0);
}

// Every region a box over the whole 1 x 1 image, as the reported file had.
int MakeFile(const std::string& path) {
  veld::XmlAnnotation annotation{"dot.jpg", "1", "1", {}};
  annotation.regions.reserve(kRegions);
  for (int i = 0; i < kRegions; ++i) {
    annotation.regions.push_back(
        {"textRegion", std::to_string(i), "paragraph", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}});
  }
  const veld::Status status = veld::WriteAnnotationXml(annotation, path);
  if (!status.ok()) std::fprintf(stderr, "%s: %s\n", path.c_str(), status.reason().c_str());
  return status.ok() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace veld;
  const bool readOnly = argc > 1 && std::strcmp(argv[1], "--read-only") == 0;
  const std::string path = bench::DataFolder() + "/regions1000000.xml";
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    if (argc > 1 && std::strcmp(argv[1], "--make") == 0) return MakeFile(path);
    const std::string command = std::string("\"/proc/") + std::to_string(getpid()) +
                                "/exe\" --make";
    if (std::system(command.c_str()) != 0) return 1;
  }

  Document document;
  PageImage dot;
  dot.path = dot.name = "dot.jpg";
  dot.pixels = cv::Mat(1, 1, CV_8UC3, cv::Scalar(200, 200, 200));
  document.AddPage(std::move(dot));
  bench::NoChooser chooser;
  bench::RetypeAnyway retype;
  bench::CopyingWindow window;
  RegionMarker marker(document, chooser, retype, window);
  marker.ShowRegions();
  malloc_trim(0);
  const double before = ResidentMb();
  const auto start = std::chrono::steady_clock::now();
  size_t regions = 0;
  ReadOutcome read;  // kept, so that what it holds counts as held
  if (readOnly) {
    read = ReadAnnotationXml(path);
    regions = read.annotation.regions.size();
  } else {
    const LoadResult loaded = LoadAnnotationFile(document, path);
    if (!loaded.status.ok()) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), loaded.status.reason().c_str());
      return 1;
    }
    // Then drawn and shown, as OpenXML does after the load.
    marker.ForgetMark();
    marker.ShowRegions();
    regions = document.page(0).regions.size();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  malloc_trim(0);
  std::printf("{\"what\": \"%s\", \"regions\": %zu, \"seconds\": %.1f, \"peak_rss_mb\": %.0f, "
              "\"held_mb\": %.0f}\n",
              readOnly ? "ReadAnnotationXml" : "LoadAnnotationFile", regions, seconds, PeakMb(),
              ResidentMb() - before);
  return 0;
}
