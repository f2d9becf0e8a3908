// OpenXML of a large annotation file as the user waits for it: the real
// binary inside an X server (see bench/x_screen.h), page 1 open, the file of
// 100,000 regions on it chosen in the OpenXML dialog; timed from the Return
// in the file dialog until the image window shows the regions (its title
// counts them; the last drawing into it before the screen settles). Beside
// it, turn about in each round, a fresh process's TinyXML LoadFile of the
// same file (veld_bare_tinyxml_load), the floor of reading it. Each round is
// a session of its own, so that every load is the first of its file. Prints
// one JSON object; bench/report.py makes the table of it. Run inside an X
// server of its own (tests/gui/with_xvfb.sh) with no window manager.
//
//   veld_openxml_end_to_end VELD BARE_TINYXML_LOAD [ROUNDS] [REGIONS]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_pages.h"
#include "bench/main_dialog_steps.h"
#include "bench/x_screen.h"
#include "marking/click_state.h"

namespace veld::bench {
namespace {

int Main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s VELD BARE_TINYXML_LOAD [ROUNDS] [REGIONS]\n", argv[0]);
    return 2;
  }
  const std::string veld = ProgramPath(argv[1]), bare = ProgramPath(argv[2]);
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 7;
  const int regions = argc > 4 ? std::atoi(argv[4]) : 100000;
  const std::string page = PagePaths()[0];
  const std::string file = RegionFileOfFirstPage(regions);
  Screen screen;

  std::vector<double> tool, floor;
  for (int round = 0; round < rounds; ++round) {
    std::fprintf(stderr, "round %d of %d\n", round + 1, rounds);
    const auto bareLoad = [&] {
      floor.push_back(std::atof(Output(bare + " '" + file + "'").c_str() + 1));
    };
    if (round % 2 == 0) bareLoad();
    Session session = Launch(screen, veld);
    PrepareFileDialog(screen, session, "ctrl+o", page);
    Window image = 0;
    TimeUntilShown(screen, ImageTitle(1, 0, kIdle), &image, [&] { screen.Key(XK_Return); });
    PrepareFileDialog(screen, session, "ctrl+shift+o", file);
    const size_t beforeXml = screen.log().size();
    tool.push_back(TimeUntilShown(screen, ImageTitle(1, regions, kIdle), &image,
                                  [&] { screen.Key(XK_Return); }));
    DismissMessage(screen, beforeXml);
    Stop(session.pid);
    screen.Settle();
    if (round % 2 == 1) bareLoad();
  }

  std::printf("{\n  \"rounds\": %d,\n  \"regions\": %d,\n", rounds, regions);
  std::printf("  \"openxml_ms\": %s,\n  \"tinyxml_load_ms\": %s,\n", List(tool).c_str(),
              List(floor).c_str());
  std::printf("  \"load_average\": \"%s\"\n}\n", LoadAverages().c_str());
  return 0;
}

}  // namespace
}  // namespace veld::bench

int main(int argc, char** argv) {
  return veld::bench::RunDrivingBenchmark("veld_openxml_end_to_end", veld::bench::Main, argc,
                                          argv);
}
