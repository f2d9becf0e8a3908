// A drag redraws at the pointer's pace: one motion event of a drag of a
// selected box's corner, and of the live box of a pending corner, with
// 1,000 regions on the page, on the tiled canvas and in the page view. Each
// event draws the regions' picture kept from the last change (not all the
// regions again) and the box over it. Run through scripts/bench.sh or alone.
#include <benchmark/benchmark.h>

#include "bench/bench_pages.h"
#include "bench/keeping_window.h"
#include "marking/region_marker.h"
#include "model/document.h"
#include "views/canvas_view.h"
#include "views/draw_regions.h"
#include "views/page_view.h"
#include "views/page_view_picture.h"

namespace veld::bench {
namespace {

constexpr int kRegions = 1000;
constexpr int kLeftUp = 4;

// One A4 page with kRegions boxes on it, as marked on its canvas.
Document OnePageWithRegions() {
  Document document;
  document.AddPage(PageImage{"page1.jpg", "page1.jpg", DecodedPages()[0]});
  for (const Region& box : MakeCanvasRegions(kRegions, 1).regions) {
    Region region = CanvasBoxOnPage(box.regionPoints, 0, 1, document.page(0).image.size());
    region.regionType = box.regionType;
    document.AddRegion(0, std::move(region));
  }
  return document;
}

// A window pixel strictly inside the first region, and its bottom-right
// corner, where the view shows them.
struct Grip {
  cv::Point inside, corner;
};

Grip GripOfFirst(RegionMarker& marker, const Document& document) {
  cv::Rect box;
  BoundingBox(document.page(0).regions[0].regionPoints, &box);
  if (const PageView* view = marker.pageView()) {
    box = cv::Rect(view->PixelCentreInView(box.tl()), view->PixelCentreInView(box.br()));
  } else {
    BoundingBox(marker.canvasRegions().annotation.regions[0].regionPoints, &box);
  }
  return Grip{box.tl() + cv::Point(box.width / 2, box.height / 2), box.br()};
}

// Motion events of a drag of the first region's bottom-right corner, to and
// fro by a few pixels, as a hand moves it.
void DragMotion(benchmark::State& state, bool pageView) {
  Document document = OnePageWithRegions();
  NoChooser chooser;
  RetypeAnyway retype;
  KeepingWindow window;
  RegionMarker marker(document, chooser, retype, window);
  marker.ShowRegions();
  if (pageView) marker.EnterPageView(0, cv::Size(1240, 1754));
  const Grip grip = GripOfFirst(marker, document);
  marker.OnMouse(kLeftButtonDown, grip.inside.x, grip.inside.y);
  marker.OnMouse(kLeftButtonUp, grip.inside.x, grip.inside.y);
  marker.OnMouse(kLeftButtonDown, grip.corner.x, grip.corner.y);
  int i = 0;
  for (auto _ : state) {
    const cv::Point at = grip.corner + cv::Point(10 + i % 7, 10 + i % 5);
    marker.OnMouse(kMouseMove, at.x, at.y);
    benchmark::DoNotOptimize(window.shown.data);
    ++i;
  }
  marker.OnMouse(kLeftButtonUp, grip.corner.x + 10, grip.corner.y + 10);
  if (document.UndoableSteps() != static_cast<std::size_t>(kRegions) + 1) {
    state.SkipWithError("the drag did not end in one edit");
  }
}

void BM_DragMotionCanvas(benchmark::State& state) { DragMotion(state, false); }
BENCHMARK(BM_DragMotionCanvas)->Unit(benchmark::kMillisecond);

void BM_DragMotionPageView(benchmark::State& state) { DragMotion(state, true); }
BENCHMARK(BM_DragMotionPageView)->Unit(benchmark::kMillisecond);

// Motion events while a new box's first corner is pending: the live box.
void LiveBoxMotion(benchmark::State& state, bool pageView) {
  Document document = OnePageWithRegions();
  NoChooser chooser;
  RetypeAnyway retype;
  KeepingWindow window;
  RegionMarker marker(document, chooser, retype, window);
  marker.ShowRegions();
  if (pageView) marker.EnterPageView(0, cv::Size(1240, 1754));
  marker.OnMouse(kRightButtonDown, 100, 100);
  int i = 0;
  for (auto _ : state) {
    marker.OnMouse(kMouseMove, 300 + i % 9, 300 + i % 11);
    benchmark::DoNotOptimize(window.shown.data);
    ++i;
  }
}

void BM_LiveBoxMotionCanvas(benchmark::State& state) { LiveBoxMotion(state, false); }
BENCHMARK(BM_LiveBoxMotionCanvas)->Unit(benchmark::kMillisecond);

void BM_LiveBoxMotionPageView(benchmark::State& state) { LiveBoxMotion(state, true); }
BENCHMARK(BM_LiveBoxMotionPageView)->Unit(benchmark::kMillisecond);

// What each motion event would cost drawing the page view anew: the visible
// part scaled into the window and all 1,000 regions drawn over it.
void BM_FullPageViewRedraw(benchmark::State& state) {
  const Document document = OnePageWithRegions();
  const PageView view(0, document.page(0).image.size(), cv::Size(1240, 1754));
  PageViewPicture picture;
  for (auto _ : state) {
    cv::Mat drawn = picture.Draw(document.page(0).image.pixels, view, document.page(0).regions);
    benchmark::DoNotOptimize(drawn.data);
  }
}
BENCHMARK(BM_FullPageViewRedraw)->Unit(benchmark::kMillisecond);

// The floor: one copy of a picture of the page view's size, which every
// redraw that hands the window a picture of its own makes.
void BM_BareCopyOfAPicture(benchmark::State& state) {
  const cv::Mat picture(1754, 1240, CV_8UC3, cv::Scalar(200, 200, 200));
  for (auto _ : state) {
    cv::Mat copy = picture.clone();
    benchmark::DoNotOptimize(copy.data);
  }
}
BENCHMARK(BM_BareCopyOfAPicture)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace veld::bench

BENCHMARK_MAIN();
