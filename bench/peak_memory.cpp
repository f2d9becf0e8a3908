// Opens the 17 benchmark pages one after another, as a user would, and prints
// the peak resident memory of the process next to the bytes the decoded pages
// need themselves. Not a Google Benchmark: a peak is a property of a whole
// process, so it runs alone.
#include <sys/resource.h>

#include <cstdio>

#include "bench/bench_pages.h"
#include "commands/open_image.h"
#include "marking/region_marker.h"
#include "model/document.h"

int main() {
  using namespace veld;
  // The pages are made (or found) before the measured part; making them here
  // would put the generator's buffers into the peak.
  const auto& paths = bench::PagePaths();
  Document document;
  bench::NoChooser chooser;
  bench::RetypeAnyway retype;
  bench::CopyingWindow window;
  RegionMarker marker(document, chooser, retype, window);
  double decoded = 0;
  for (const std::string& path : paths) {
    const OpenedImage opened = OpenPageImage(document, path);
    if (!opened.status.ok()) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), opened.status.reason().c_str());
      return 1;
    }
    // Tiled anew and shown, as after every open.
    marker.ShowRegions();
  }
  for (const Page& page : document.pages()) {
    decoded += static_cast<double>(page.image.pixels.total() * page.image.pixels.elemSize());
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double peak = static_cast<double>(usage.ru_maxrss) * 1024.0;
  const double mb = 1024.0 * 1024.0;
  std::printf("{\"pages\": %d, \"decoded_mb\": %.1f, \"peak_rss_mb\": %.1f, \"limit_mb\": %.1f}\n",
              document.pageCount(), decoded / mb, peak / mb, (1.1 * decoded) / mb + 60.0);
  return 0;
}
