// The tool as the user feels it: the real binary inside an X server, driven
// through the X server's input (XTest) and timed by what reaches the screen
// (the Damage extension reports every drawing into a window). Each figure is
// taken beside its floor in the same run, turn about:
//   start-up   from exec until the main dialog "VELD" is mapped and painted
//              (the last drawing of its first burst), beside a stand-in of a
//              bare Qt dialog linking HighGUI (veld_startup_floor);
//   open       from Return in the file dialog until the image window shows
//              the new canvas (its title names the new page; the last drawing
//              into it before the screen settles), pages 1, 9 and 17 of a session that
//              opens all 17, each beside a fresh process's fread and
//              libjpeg-turbo decode of the same file (veld_bare_decode);
//   memory     the peak resident memory of the tool after 17 pages, beside its
//              start-up memory and the bytes of the decoded pages;
//   OpenXML    from Return in the file dialog until the image window shows
//              the regions, for 100 and 10,000 regions on page 1;
//   click      from a right button press on the canvas until the redraw with
//              the first corner is on the screen, at 100 and 10,000 regions.
// Untimed steps (focus, typing a path) go through xdotool. Prints one JSON
// object; bench/report.py makes the table of it. Run inside an X server of its
// own (tests/gui/with_xvfb.sh) with no window manager.
//
//   veld_end_to_end VELD FLOOR BARE_DECODE [ROUNDS]
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_pages.h"
#include "bench/main_dialog_steps.h"
#include "bench/x_screen.h"
#include "marking/click_state.h"

namespace veld::bench {
namespace {

int Main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s VELD FLOOR BARE_DECODE [ROUNDS]\n", argv[0]);
    return 2;
  }
  const std::string veld = ProgramPath(argv[1]), floor = ProgramPath(argv[2]), bare = ProgramPath(argv[3]);
  const int rounds = argc > 4 ? std::atoi(argv[4]) : 7;
  const auto& pages = PagePaths();
  const std::string regionFiles[2] = {RegionFileOfFirstPage(100), RegionFileOfFirstPage(10000)};
  const int regionCounts[2] = {100, 10000};
  Screen screen;

  std::vector<double> startTool, startFloor, rssTool, rssFloor;
  std::map<int, std::vector<double>> openTool, openFloor;
  std::vector<double> peakMb, startMb, decodedMb;
  std::map<int, std::vector<double>> openXml, click;

  for (int round = 0; round < rounds; ++round) {
    std::fprintf(stderr, "round %d of %d\n", round + 1, rounds);
    // Start-up, the stand-in first and the tool second, then in the other order.
    for (int turn = 0; turn < 2; ++turn) {
      const bool toolFirst = (round + turn) % 2 == 1;
      Session s = Launch(screen, toolFirst ? veld : floor);
      (toolFirst ? startTool : startFloor).push_back(s.shownMs);
      (toolFirst ? rssTool : rssFloor).push_back(s.rssMb);
      Stop(s.pid);
      screen.Settle();
    }

    // 17 opens in one session; pages 1, 9 and 17 each beside their floor.
    Session s = Launch(screen, veld);
    startMb.push_back(s.rssMb);
    double decoded = 0;
    for (int k = 1; k <= kMaxPages; ++k) {
      const std::string& path = pages[k - 1];
      PrepareFileDialog(screen, s, "ctrl+o", path);
      const bool timed = k == 1 || k == 9 || k == 17;
      if (timed) {
        const std::string ms = Output(bare + " '" + path + "'");
        openFloor[k].push_back(std::atof(ms.c_str() + 1));
      }
      Window image = 0;
      const double ms = TimeUntilShown(screen, ImageTitle(k, 0, kIdle), &image,
                                       [&] { screen.Key(XK_Return); });
      if (timed) openTool[k].push_back(ms);
      decoded += 3.0 * kPageWidth * kPageHeight / (1024.0 * 1024.0);
    }
    peakMb.push_back(StatusMb(s.pid, "VmHWM"));
    decodedMb.push_back(decoded);
    Stop(s.pid);
    screen.Settle();

    // Regions: one session with 100, one with 10,000 on page 1, clicked in turn.
    Session sessions[2];
    Window images[2] = {0, 0};
    for (int r = 0; r < 2; ++r) {
      sessions[r] = Launch(screen, veld);
      PrepareFileDialog(screen, sessions[r], "ctrl+o", pages[0]);
      TimeUntilShown(screen, ImageTitle(1, 0, kIdle), &images[r], [&] { screen.Key(XK_Return); });
      PrepareFileDialog(screen, sessions[r], "ctrl+shift+o", regionFiles[r]);
      const size_t beforeXml = screen.log().size();
      openXml[regionCounts[r]].push_back(
          TimeUntilShown(screen, ImageTitle(1, regionCounts[r], kIdle), &images[r],
                         [&] { screen.Key(XK_Return); }));
      DismissMessage(screen, beforeXml);
    }
    for (int repeat = 0; repeat < 3; ++repeat) {
      for (int r = 0; r < 2; ++r) {
        Window image = images[r];
        screen.Raise(image);
        screen.MovePointer(image, 300 + 7 * repeat, 400 + 5 * round);
        screen.Settle();
        click[regionCounts[r]].push_back(TimeUntilShown(
            screen, ImageTitle(1, regionCounts[r], kNewRegionPending), &image,
            [&] { screen.Button(3, true); }));
        screen.Button(3, false);
        Focus(image);
        TimeUntilShown(screen, ImageTitle(1, regionCounts[r], kIdle), &image,
                       [&] { screen.Key(XK_Escape); });
      }
    }
    for (Session& each : sessions) Stop(each.pid);
    screen.Settle();
  }

  std::printf("{\n  \"rounds\": %d,\n", rounds);
  std::printf("  \"startup_tool_ms\": %s,\n  \"startup_floor_ms\": %s,\n", List(startTool).c_str(),
              List(startFloor).c_str());
  std::printf("  \"startup_tool_rss_mb\": %s,\n  \"startup_floor_rss_mb\": %s,\n",
              List(rssTool).c_str(), List(rssFloor).c_str());
  for (int k : {1, 9, 17}) {
    std::printf("  \"open_%d_tool_ms\": %s,\n  \"open_%d_floor_ms\": %s,\n", k,
                List(openTool[k]).c_str(), k, List(openFloor[k]).c_str());
  }
  std::printf("  \"peak_rss_17_pages_mb\": %s,\n  \"startup_rss_mb\": %s,\n"
              "  \"decoded_17_pages_mb\": %s,\n",
              List(peakMb).c_str(), List(startMb).c_str(), List(decodedMb).c_str());
  for (int n : regionCounts) {
    std::printf("  \"openxml_%d_ms\": %s,\n  \"click_%d_ms\": %s,\n", n, List(openXml[n]).c_str(),
                n, List(click[n]).c_str());
  }
  std::printf("  \"load_average\": \"%s\"\n}\n", LoadAverages().c_str());
  return 0;
}

}  // namespace
}  // namespace veld::bench

int main(int argc, char** argv) {
  return veld::bench::RunDrivingBenchmark("veld_end_to_end", veld::bench::Main, argc, argv);
}
