// The "show" step through the real HighGUI window on Qt 5, which needs a
// display: scripts/bench.sh runs it inside an X server of its own (Xvfb).
// One show is imshow plus the event processing that paints the window.
#include <QApplication>

#include <benchmark/benchmark.h>

#include "bench/bench_pages.h"
#include "views/draw_regions.h"
#include "toolkit/highgui_image_window.h"
#include "views/tiling.h"

namespace veld::bench {
namespace {

void IgnoreMouse(int, int, int, int, void*) {}

void BM_HighGuiShow(benchmark::State& state) {
  ImageGrid grid;
  for (int k = 0; k < 9; ++k) {
    grid = AppendImage(grid.images, grid.imageNames, DecodedPages()[k], "page");
  }
  const ImageAnnotation regions = MakeCanvasRegions(static_cast<int>(state.range(0)), 9);
  HighGuiImageWindow window(IgnoreMouse, nullptr);
  window.Show("image", DrawRegions(grid, regions));
  QApplication::processEvents();
  for (auto _ : state) {
    window.Show("image", DrawRegions(grid, regions));
    QApplication::processEvents();
  }
  window.CloseAll();
}
BENCHMARK(BM_HighGuiShow)->Arg(0)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace veld::bench

int main(int argc, char** argv) {
  // HighGUI must find the application object already there.
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
