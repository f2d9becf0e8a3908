// OpenXML of 100,000 regions through the core calls the main dialog makes,
// from the file to the finished canvas picture handed to the window, beside
// a bare TinyXML LoadFile of the same file, turn about in each round:
//   load   LoadAnnotationFile onto the open page (read, checks, into the
//          document as one undo step);
//   show   RegionMarker::ShowRegions after it (the canvas regions worked out,
//          drawn into the kept picture, copied and handed to the window);
//   bare   TiXmlDocument::LoadFile of the same file;
//   change then a region in the middle of the list moved by a few pixels,
//          as a drag's release moves it, and shown again (not against the
//          floor: what a change costs once the regions are shown).
// The window takes the picture by reference: HighGUI's copy and paint are
// measured by veld_openxml_end_to_end, which runs the real binary. Prints
// one JSON object; bench/report.py makes the table of it.
//
//   veld_openxml_steps [ROUNDS] [REGIONS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "bench/bench_pages.h"
#include "bench/keeping_window.h"
#include "commands/load_annotations.h"
#include "commands/open_image.h"
#include "marking/region_marker.h"
#include "model/decoded_page_cache.h"
#include "model/document.h"
#include "views/grid_layout.h"

namespace veld::bench {
namespace {

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

std::string List(const std::vector<double>& values) {
  std::string text = "[";
  for (size_t i = 0; i < values.size(); ++i) {
    char number[32];
    std::snprintf(number, sizeof number, "%s%.2f", i == 0 ? "" : ", ", values[i]);
    text += number;
  }
  return text + "]";
}

double BareLoad(const std::string& path) {
  const double start = NowMs();
  TiXmlDocument document;
  if (!document.LoadFile(path.c_str())) throw std::runtime_error("TinyXML cannot load " + path);
  return NowMs() - start;
}

int Main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
  const int regions = argc > 2 ? std::atoi(argv[2]) : 100000;
  const std::string page = PagePaths()[0];
  const std::string file = RegionFileOfFirstPage(regions);
  std::vector<double> load, show, bare, change;
  for (int round = 0; round < rounds; ++round) {
    std::fprintf(stderr, "round %d of %d\n", round + 1, rounds);
    if (round % 2 == 0) bare.push_back(BareLoad(file));
    {
      // The page open and shown as the main dialog opens it, untimed.
      Document document;
      DecodedPageCache pixels(160u << 20);
      NoChooser chooser;
      RetypeAnyway retype;
      KeepingWindow window;
      RegionMarker marker(document, chooser, retype, window, &pixels);
      const GridLayout layout = ComputeGridLayout(1);
      const OpenedImage opened = OpenPageImage(document, page, &pixels,
                                               cv::Size(layout.cellWidth, layout.cellHeight));
      if (!opened.status.ok()) throw std::runtime_error(opened.status.reason());
      marker.ShowRegions();

      double start = NowMs();
      const LoadResult loaded = LoadAnnotationFile(document, file);
      if (!loaded.status.ok() || loaded.page != 0) {
        throw std::runtime_error("cannot load " + file + ": " + loaded.status.reason());
      }
      load.push_back(NowMs() - start);
      start = NowMs();
      marker.ForgetMark();
      const Status shown = marker.ShowRegions();
      if (!shown.ok() || window.shown.empty()) throw std::runtime_error("nothing shown");
      show.push_back(NowMs() - start);

      const int middle = static_cast<int>(document.page(0).regions.size() / 2);
      Region moved = document.page(0).regions[middle];
      for (cv::Point& point : moved.regionPoints) point += cv::Point(24, 16);
      start = NowMs();
      document.ChangeRegion(0, middle, std::move(moved));
      marker.ShowRegions();
      change.push_back(NowMs() - start);
    }
    if (round % 2 == 1) bare.push_back(BareLoad(file));
  }
  std::printf("{\n  \"rounds\": %d,\n  \"regions\": %d,\n", rounds, regions);
  std::printf("  \"load_ms\": %s,\n  \"show_ms\": %s,\n  \"tinyxml_load_ms\": %s,\n",
              List(load).c_str(), List(show).c_str(), List(bare).c_str());
  std::printf("  \"change_ms\": %s,\n", List(change).c_str());
  std::printf("  \"load_average\": \"%s\"\n}\n", LoadAverages().c_str());
  return 0;
}

}  // namespace
}  // namespace veld::bench

int main(int argc, char** argv) {
  try {
    return veld::bench::Main(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "veld_openxml_steps: %s\n", e.what());
    return 1;
  }
}
