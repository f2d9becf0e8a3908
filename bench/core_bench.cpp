// Benchmarks of the tool's real work, each beside the bare operation that is
// its physical limit. Run through scripts/bench.sh, which turns the pairs into
// ratios.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <deque>

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <tinyxml.h>

#include "bench/bench_pages.h"
#include "bench/keeping_window.h"
#include "commands/autosave.h"
#include "commands/open_image.h"
#include "formats/annotation_writer.h"
#include "formats/format_table.h"
#include "formats/save_records.h"
#include "marking/region_marker.h"
#include "model/document.h"
#include "views/canvas_view.h"
#include "views/draw_regions.h"
#include "views/grid_layout.h"
#include "views/ink_box.h"
#include "views/page_view_picture.h"
#include "views/split_regions.h"
#include "views/tiling.h"

namespace veld::bench {
namespace {

// Answers every type choice with the same type, as a user who always clicks
// "paragraph" would.
class FixedChooser : public TypeChooser {
 public:
  TypeChoice ChooseType() override { return {1, true}; }
};

// A grid of the first `n` pages, as n opens would have left it.
ImageGrid GridOf(int n) {
  const auto& pages = DecodedPages();
  ImageGrid grid;
  for (int k = 0; k < n; ++k) {
    grid = AppendImage(grid.images, grid.imageNames, pages[k], "page" + std::to_string(k + 1));
  }
  return grid;
}

// A document of the first `n` pages, as n opens would have left it.
Document DocumentOf(int n) {
  const auto& pages = DecodedPages();
  Document document;
  for (int k = 0; k < n; ++k) {
    PageImage image;
    image.name = "page" + std::to_string(k + 1);
    image.path = PagePaths()[k];
    image.pixels = pages[k];
    document.AddPage(std::move(image));
  }
  return document;
}

// The boxes of `canvas` (on a canvas of the document's pages) marked on the
// pages of their first corners, as the mouse marks them.
void Mark(Document& document, const ImageAnnotation& canvas) {
  const int n = document.pageCount();
  for (const Region& box : canvas.regions) {
    const int page = PageAt(box.regionPoints.front(), n);
    Region region = CanvasBoxOnPage(box.regionPoints, page, n, document.page(page).image.size());
    region.regionType = box.regionType;
    document.AddRegion(page, std::move(region));
  }
}

// --- Opening an image ----------------------------------------------------

// What every real open does with memory: the decoded page lands in memory the
// process never had (26 MB of first-touch faults for an A4 page), and the
// page stays. Each benchmark below keeps what it decoded; a few at a time are
// let go outside the measured part. main() fixes the allocator's threshold so
// that the pages let go are not handed out again (see there).
class KeptPages {
 public:
  explicit KeptPages(benchmark::State& state) : state_(state) {}
  void Keep(cv::Mat page) {
    kept_.push_back(std::move(page));
    if (kept_.size() < 8) return;
    state_.PauseTiming();
    kept_.clear();
    state_.ResumeTiming();
  }

 private:
  benchmark::State& state_;
  std::vector<cv::Mat> kept_;
};

void BM_BareDecodeLibjpeg(benchmark::State& state) {
  const std::string& path = PagePaths()[state.range(0) - 1];
  KeptPages kept(state);
  for (auto _ : state) kept.Keep(DecodeWithLibjpeg(ReadBytes(path)));
}
BENCHMARK(BM_BareDecodeLibjpeg)->DenseRange(1, kMaxPages)->Unit(benchmark::kMillisecond);

void BM_BareDecodeImdecode(benchmark::State& state) {
  const std::string& path = PagePaths()[state.range(0) - 1];
  KeptPages kept(state);
  for (auto _ : state) kept.Keep(cv::imdecode(ReadBytes(path), cv::IMREAD_COLOR));
}
BENCHMARK(BM_BareDecodeImdecode)->DenseRange(1, kMaxPages)->Unit(benchmark::kMillisecond);

// The n-th open: read, append, tile, draw and hand to the window, with n - 1
// images already open (page n is the one opened). The page of each open is
// kept like a decoded page.
void BM_OpenNthImage(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Document before = DocumentOf(n - 1);
  const std::string& path = PagePaths()[n - 1];
  FixedChooser chooser;
  RetypeAnyway retype;
  KeepingWindow window;
  KeptPages kept(state);
  for (auto _ : state) {
    Document document = before;
    const OpenedImage opened = OpenPageImage(document, path);
    if (!opened.status.ok()) state.SkipWithError(opened.status.reason().c_str());
    // The window shows the new tiling with the regions, as after every open.
    RegionMarker marker(document, chooser, retype, window);
    marker.ShowRegions();
    kept.Keep(document.page(n - 1).image.pixels);
  }
}
BENCHMARK(BM_OpenNthImage)->DenseRange(1, kMaxPages)->Unit(benchmark::kMillisecond);

// --- Tiling --------------------------------------------------------------

void BM_TileImages(benchmark::State& state) {
  const auto& pages = DecodedPages();
  const std::vector<cv::Mat> images(pages.begin(), pages.begin() + state.range(0));
  for (auto _ : state) {
    cv::Mat canvas = TileImages(images);
    benchmark::DoNotOptimize(canvas.data);
  }
}
BENCHMARK(BM_TileImages)->DenseRange(1, kMaxPages)->Unit(benchmark::kMillisecond);

// --- One redraw ----------------------------------------------------------

void BM_DrawRegions(benchmark::State& state) {
  const ImageGrid grid = GridOf(9);
  const ImageAnnotation regions = MakeCanvasRegions(static_cast<int>(state.range(0)), 9);
  KeepingWindow window;
  for (auto _ : state) window.Show("image", DrawRegions(grid, regions));
}
BENCHMARK(BM_DrawRegions)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The same OpenCV calls on boxes and labels prepared beforehand: what a
// redraw costs when the records cost nothing.
void BM_BareDrawLoop(benchmark::State& state) {
  const ImageGrid grid = GridOf(9);
  const ImageAnnotation regions = MakeCanvasRegions(static_cast<int>(state.range(0)), 9);
  std::vector<cv::Rect> boxes;
  std::vector<std::string> labels;
  for (const Region& region : regions.regions) {
    cv::Rect box;
    BoundingBox(region.regionPoints, &box);
    boxes.push_back(box);
    labels.push_back(region.regionType);
  }
  KeepingWindow window;
  for (auto _ : state) {
    cv::Mat image;
    grid.canvas.copyTo(image);
    for (size_t i = 0; i < boxes.size(); ++i) {
      cv::rectangle(image, boxes[i], kBoxColour, 3, cv::LINE_8, 0);
      cv::putText(image, labels[i], cv::Point(boxes[i].x + 15, boxes[i].y + 15),
                  cv::FONT_HERSHEY_PLAIN, 1.0, kLabelColour, 1, cv::LINE_8, false);
    }
    window.Show("image", image);
  }
}
BENCHMARK(BM_BareDrawLoop)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// --- A whole mouse event -------------------------------------------------

// The second right click of a new box with 100 regions on 9 images: state
// change, type choice, the box into its page's pixels and onto the page,
// the canvas regions worked out anew, redraw and show. The first corner is
// clicked, and the added region taken off again, outside the timing.
void BM_MouseEventAddRegion(benchmark::State& state) {
  Document document = DocumentOf(9);
  Mark(document, MakeCanvasRegions(static_cast<int>(state.range(0)), 9));
  FixedChooser chooser;
  RetypeAnyway retype;
  KeepingWindow window;
  RegionMarker marker(document, chooser, retype, window);
  marker.ShowRegions();
  for (auto _ : state) {
    state.PauseTiming();
    marker.OnMouse(kRightButtonDown, 20, 30);
    state.ResumeTiming();
    marker.OnMouse(kRightButtonDown, 120, 150);
    state.PauseTiming();
    document.Undo();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MouseEventAddRegion)->Arg(100)->Unit(benchmark::kMicrosecond);

// A first right click: the corner dot drawn over the regions, shown. No
// region changes, so the regions are not drawn again.
void BM_MouseEventFirstCorner(benchmark::State& state) {
  Document document = DocumentOf(1);
  Mark(document, MakeCanvasRegions(static_cast<int>(state.range(0)), 1));
  FixedChooser chooser;
  RetypeAnyway retype;
  KeepingWindow window;
  RegionMarker marker(document, chooser, retype, window);
  marker.ShowRegions();  // as after the load that brought the regions
  for (auto _ : state) {
    marker.ForgetMark();  // idle again, nothing drawn
    marker.OnMouse(kRightButtonDown, 300, 400);
  }
}
BENCHMARK(BM_MouseEventFirstCorner)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same picture drawn in full, as every click drew it before: the floor
// of a click that draws every region.
void BM_DrawRegionsOnePage(benchmark::State& state) {
  const ImageGrid grid = GridOf(1);
  const ImageAnnotation regions = MakeCanvasRegions(static_cast<int>(state.range(0)), 1);
  KeepingWindow window;
  for (auto _ : state) window.Show("image", DrawRegions(grid, regions));
}
BENCHMARK(BM_DrawRegionsOnePage)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A left click that selects a region: hit test, redraw with the marker, show.
void BM_MouseEventSelect(benchmark::State& state) {
  Document document = DocumentOf(9);
  Mark(document, MakeCanvasRegions(static_cast<int>(state.range(0)), 9));
  FixedChooser chooser;
  RetypeAnyway retype;
  KeepingWindow window;
  RegionMarker marker(document, chooser, retype, window);
  const cv::Rect target = MarkerRectangle(marker.canvasRegions().annotation.regions.back());
  for (auto _ : state) {
    marker.ForgetMark();  // idle again, nothing drawn
    marker.OnMouse(kLeftButtonDown, target.x + 1, target.y + 1);
  }
}
BENCHMARK(BM_MouseEventSelect)->Arg(100)->Unit(benchmark::kMicrosecond);

// --- Splitting -----------------------------------------------------------

void BM_SplitRegionsByImage(benchmark::State& state) {
  const ImageGrid grid = GridOf(9);
  const ImageAnnotation regions = MakeCanvasRegions(static_cast<int>(state.range(0)), 9);
  for (auto _ : state) {
    auto split = SplitRegionsByImage(regions, grid);
    benchmark::DoNotOptimize(split.data());
  }
}
BENCHMARK(BM_SplitRegionsByImage)->Arg(10000)->Unit(benchmark::kMillisecond);

// The other way, as the canvas view works out what it draws after every
// change: every region of the pages in canvas pixels, each converted from
// its page's pixels, as for regions read from files.
void BM_RegionsOnCanvas(benchmark::State& state) {
  Document marked = DocumentOf(9);
  Mark(marked, MakeCanvasRegions(static_cast<int>(state.range(0)), 9));
  Document document = DocumentOf(9);
  for (int k = 0; k < marked.pageCount(); ++k) {
    std::vector<Region> regions = marked.page(k).regions;
    for (Region& region : regions) region.markedOn.reset();
    document.LoadRegions(k, std::move(regions), AnnotationFile(), "");
  }
  for (auto _ : state) {
    CanvasRegions regions = RegionsOnCanvas(document);
    benchmark::DoNotOptimize(regions.annotation.regions.data());
  }
}
BENCHMARK(BM_RegionsOnCanvas)->Arg(10000)->Unit(benchmark::kMillisecond);

// --- Annotation files ----------------------------------------------------

const std::string& TenThousandRegionFile() {
  static const std::string path = RegionFileOfFirstPage(10000);
  return path;
}

std::string XmlPath(const char* name) { return DataFolder() + "/" + name; }

void BM_ReadAnnotationXml(benchmark::State& state) {
  const std::string& path = TenThousandRegionFile();
  for (auto _ : state) {
    ReadOutcome outcome = ReadAnnotationXml(path);
    if (outcome.annotation.regions.size() != 10000) state.SkipWithError("regions lost");
  }
}
BENCHMARK(BM_ReadAnnotationXml)->Unit(benchmark::kMillisecond);

void BM_TinyXmlLoadFile(benchmark::State& state) {
  const std::string& path = TenThousandRegionFile();
  for (auto _ : state) {
    TiXmlDocument document;
    if (!document.LoadFile(path.c_str())) state.SkipWithError("load failed");
  }
}
BENCHMARK(BM_TinyXmlLoadFile)->Unit(benchmark::kMillisecond);

void BM_WriteAnnotationXml(benchmark::State& state) {
  const XmlAnnotation annotation = RegionsOfFirstPage(10000);
  const std::string path = XmlPath("written.xml");
  for (auto _ : state) {
    if (!WriteAnnotationXml(annotation, path).ok()) state.SkipWithError("write failed");
  }
}
BENCHMARK(BM_WriteAnnotationXml)->Unit(benchmark::kMillisecond);

// Autosave of a page of 10,000 regions, as the user interface's poll runs
// it: the time on the user interface's thread of the poll that writes (in
// the poll, as before) or starts the write on the autosaver's thread (taken
// in outside the timing, as a later poll takes it in).
void BM_AutosavePollOnTheUiThread(benchmark::State& state) {
  const auto writing = state.range(0) == 0 ? Autosaver::Writing::kInPoll
                                           : Autosaver::Writing::kInBackground;
  Document document;
  PageImage image;
  image.name = "page1.jpg";
  image.path = XmlPath("page1.jpg");
  image.pixels = cv::Mat(kPageHeight, kPageWidth, CV_8UC3, cv::Scalar(255, 255, 255));
  document.AddPage(std::move(image));
  const XmlAnnotation regions = RegionsOfFirstPage(10000);
  std::vector<Region> loaded;
  for (const XmlRegion& region : regions.regions) {
    loaded.push_back(Region{region.regionType, "", region.regionPoints});
  }
  document.LoadRegions(0, std::move(loaded), AnnotationFile(), "");
  document.SetPageFile(0, AnnotationFile{XmlPath("autosaved.xml"), "veld"});
  Autosaver saver(document, AutosaveTiming(), writing);
  auto now = Autosaver::Clock::now();
  for (auto _ : state) {
    state.PauseTiming();
    document.AddRegion(0, Region{"paragraph", "", {{1, 1}, {9, 1}, {9, 9}, {1, 9}}});
    saver.Poll(now);
    now += std::chrono::seconds(2);
    state.ResumeTiming();
    const AutosavePass pass = saver.Poll(now);
    state.PauseTiming();
    const AutosavePass taken = saver.FinishWriting(now);
    if (pass.written.size() + taken.written.size() != 1) state.SkipWithError("not written");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AutosavePollOnTheUiThread)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// TinyXML's own save of the very tree the writer prints (loaded from its file).
void BM_TinyXmlSaveFile(benchmark::State& state) {
  TiXmlDocument document;
  document.LoadFile(TenThousandRegionFile().c_str());
  const std::string path = XmlPath("tinyxml-saved.xml");
  for (auto _ : state) {
    if (!document.SaveFile(path.c_str())) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_TinyXmlSaveFile)->Unit(benchmark::kMillisecond);

// The same save made durable as the writer makes it: temporary file, fsync,
// rename, fsync of the folder. Its difference to the plain save is the cost
// of the safety, which the writer keeps.
void BM_TinyXmlSaveFileDurable(benchmark::State& state) {
  TiXmlDocument document;
  document.LoadFile(TenThousandRegionFile().c_str());
  const std::string folder = DataFolder();
  const std::string temporary = XmlPath(".durable-tmp");
  const std::string path = XmlPath("tinyxml-durable.xml");
  for (auto _ : state) {
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    document.SaveFile(file);
    FinishDurably(file, temporary, path, folder);
  }
}
BENCHMARK(BM_TinyXmlSaveFileDurable)->Unit(benchmark::kMillisecond);

// --- The page view -------------------------------------------------------

// The free area of a 1600 x 1200 screen less a window frame: an A4 page at
// 300 dpi fits it at 0.33 (820 x 1160 view pixels).
const cv::Size kScreenArea(1584, 1160);

// Three A4 pages, the second in the page view with 100 regions on it (a
// 10 x 10 grid of boxes over its cell), marked as the mouse marks them.
struct PageViewScene {
  PageViewScene() : document(DocumentOf(3)), marker(document, chooser, retype, window) {
    ImageAnnotation boxes;
    for (int i = 0; i < 100; ++i) {
      const int x = 5 + (i % 10) * 59, y = 270 + (i / 10) * 26;
      boxes.regions.push_back(Region{"paragraph", std::to_string(i),
                                     {{x, y}, {x + 50, y}, {x + 50, y + 20}, {x, y + 20}}});
    }
    Mark(document, boxes);
    marker.EnterPageView(1, kScreenArea);
  }
  Document document;
  FixedChooser chooser;
  RetypeAnyway retype;
  KeepingWindow window;
  RegionMarker marker;
};

// One zoom step and its redraw, in and out in turn between zoom step
// range(0) and the next (0: the fit and 0.47, smoothed; 3: 1 and 2, pixels).
void BM_PageViewZoomStep(benchmark::State& state) {
  PageViewScene scene;
  const int from = static_cast<int>(state.range(0));
  const cv::Point middle(410, 580);
  scene.marker.ZoomAt(from, middle);
  int direction = 1;
  for (auto _ : state) {
    scene.marker.ZoomAt(direction, middle);
    direction = -direction;
  }
}
BENCHMARK(BM_PageViewZoomStep)->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

// One pan step (an arrow key: an eighth of the window) and its redraw, at
// zoom step range(0) (1: 0.47; 4: x2).
void BM_PageViewPanStep(benchmark::State& state) {
  PageViewScene scene;
  scene.marker.ZoomAt(static_cast<int>(state.range(0)), cv::Point(410, 580));
  int direction = 1;
  for (auto _ : state) {
    scene.marker.Pan(cv::Point(0, direction * 145));
    direction = -direction;
  }
}
BENCHMARK(BM_PageViewPanStep)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

// A left click that selects a region in the page view at x2: the mapping,
// the page's regions in its pixels, hit test, picture, marker, show.
void BM_PageViewMouseEvent(benchmark::State& state) {
  PageViewScene scene;
  scene.marker.ZoomAt(4, cv::Point(410, 580));
  const PageView& view = *scene.marker.pageView();
  cv::Point target(-1, -1);
  for (const Region& region : scene.document.page(1).regions) {
    cv::Rect box;
    BoundingBox(region.regionPoints, &box);
    const cv::Rect inView = BoxInView(view, box);
    const cv::Point inside(inView.x + 4, inView.y + 4);
    if (cv::Rect(cv::Point(0, 0), view.viewSize()).contains(inside)) target = inside;
  }
  if (target.x < 0) state.SkipWithError("no region in view");
  for (auto _ : state) {
    scene.marker.ForgetMark();  // idle again, nothing drawn
    scene.marker.OnMouse(kLeftButtonDown, target.x, target.y);
  }
}
BENCHMARK(BM_PageViewMouseEvent)->Unit(benchmark::kMicrosecond);

// The bare floor of that event: the visible part of the page scaled into the
// window by one OpenCV resize, and the boxes and labels in view, prepared
// beforehand, drawn with the same calls.
void BM_BarePageViewDraw(benchmark::State& state) {
  PageViewScene scene;
  scene.marker.ZoomAt(4, cv::Point(410, 580));
  const PageView& view = *scene.marker.pageView();
  const cv::Mat& page = scene.document.page(1).image.pixels;
  const cv::Rect visible = view.VisibleImageRect();
  std::vector<cv::Rect> boxes;
  std::vector<std::string> labels;
  for (const Region& region : scene.document.page(1).regions) {
    cv::Rect box;
    BoundingBox(region.regionPoints, &box);
    boxes.push_back(BoxInView(view, box));
    labels.push_back(region.regionType);
  }
  KeepingWindow window;
  for (auto _ : state) {
    cv::Mat picture;
    cv::resize(page(visible), picture, view.viewSize(), 0, 0, cv::INTER_NEAREST);
    for (size_t i = 0; i < boxes.size(); ++i) {
      cv::rectangle(picture, boxes[i], kBoxColour, 2, cv::LINE_8, 0);
      cv::putText(picture, labels[i], boxes[i].tl() + cv::Point(8, 20), cv::FONT_HERSHEY_SIMPLEX,
                  0.6, kLabelColour, 1, cv::LINE_AA, false);
    }
    window.Show("image", picture);
  }
}
BENCHMARK(BM_BarePageViewDraw)->Unit(benchmark::kMicrosecond);

// Into the page view (its first picture shown); the way back to the canvas
// is not measured.
void BM_EnterPageView(benchmark::State& state) {
  PageViewScene scene;
  for (auto _ : state) {
    state.PauseTiming();
    scene.marker.LeavePageView();
    state.ResumeTiming();
    scene.marker.EnterPageView(1, kScreenArea);
  }
}
BENCHMARK(BM_EnterPageView)->Unit(benchmark::kMicrosecond);

// The floor of that switch: one resize of the page to the size the page view
// shows it at, with the area interpolation a good downscale needs.
void BM_ResizePageToScreen(benchmark::State& state) {
  const cv::Mat& page = DecodedPages()[1];
  const PageView view(1, page.size(), kScreenArea);
  for (auto _ : state) {
    cv::Mat picture;
    cv::resize(page, picture, view.viewSize(), 0, 0, cv::INTER_AREA);
    benchmark::DoNotOptimize(picture.data);
  }
}
BENCHMARK(BM_ResizePageToScreen)->Unit(benchmark::kMicrosecond);

// S on a box of a quarter page (1240 x 1754 pixels of print) of an A4 page,
// as the marker snaps: the page's threshold kept from the first snap on it.
void BM_SnapToInkQuarterPage(benchmark::State& state) {
  const cv::Mat& page = DecodedPages()[1];
  const cv::Rect box(600, 900, 1240, 1754);
  KeptInkThreshold kept;
  kept.Of(page);
  for (auto _ : state) {
    cv::Rect snapped;
    benchmark::DoNotOptimize(SnapToInk(page, box, kept.Of(page), &snapped));
  }
}
BENCHMARK(BM_SnapToInkQuarterPage)->Unit(benchmark::kMicrosecond);

// The same on a box of the whole page (2480 x 3508 pixels).
void BM_SnapToInkWholePage(benchmark::State& state) {
  const cv::Mat& page = DecodedPages()[1];
  const cv::Rect box(0, 0, page.cols - 1, page.rows - 1);
  KeptInkThreshold kept;
  kept.Of(page);
  for (auto _ : state) {
    cv::Rect snapped;
    benchmark::DoNotOptimize(SnapToInk(page, box, kept.Of(page), &snapped));
  }
}
BENCHMARK(BM_SnapToInkWholePage)->Unit(benchmark::kMicrosecond);

// The first snap on a page: its threshold worked out (Otsu's of the whole
// grey page), once per page.
void BM_InkThresholdOfAPage(benchmark::State& state) {
  const cv::Mat& page = DecodedPages()[1];
  for (auto _ : state) benchmark::DoNotOptimize(InkThreshold(page));
}
BENCHMARK(BM_InkThresholdOfAPage)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace veld::bench

int main(int argc, char** argv) {
  // glibc raises its mmap threshold to the size of each large block freed
  // (up to 32 MB), so that a page let go would be handed out again, already
  // touched, to the next decode: the memory a real open never gets, since the
  // tool keeps every page. Fixed at 4 MB, every page-sized block is fresh
  // memory, as in the tool, and a file's bytes (2 MB, let go after every open
  // in the tool too) are reused, as in the tool.
  mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
