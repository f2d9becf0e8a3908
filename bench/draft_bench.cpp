// The time to draft a page at 300 dpi beside its floor, a bare AnalyseLayout
// of the same page by tesseract with the same settings, one thread:
//
//   veld_draft_bench [IMAGE...]   (default: bench-data/page1.jpg, an A4 page)
//
// For each image: the engine's start (once a worker), the bare analysis
// (SetImage, AnalyseLayout, the iterator dropped), the tool's draft of the
// decoded page (DraftImage: the same analysis, the walk over its blocks,
// paragraphs and lines, and the rules of the draft), and the whole
// DraftImageFile with the decode. Medians of 5 runs after one warm-up.
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "drafting/draft_page.h"
#include "drafting/layout_engine.h"
#include "model/image_file.h"

namespace {

double MedianSeconds(const std::function<void()>& run, int times = 5) {
  run();
  std::vector<double> seconds;
  for (int i = 0; i < times; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(seconds.begin(), seconds.end());
  return seconds[seconds.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> images(argv + 1, argv + argc);
  if (images.empty()) images.push_back(std::string(VELD_BENCH_PAGES_DIR) + "/page1.jpg");
  const std::string language = veld::DefaultDraftLanguage();
  std::unique_ptr<veld::LayoutEngine> engine;
  const auto openStart = std::chrono::steady_clock::now();
  const veld::Status opened = veld::LayoutEngine::Open(language, &engine);
  const double openSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - openStart).count();
  if (!opened.ok()) {
    std::fprintf(stderr, "%s\n", opened.reason().c_str());
    return 1;
  }
  setMsgSeverity(L_SEVERITY_NONE);
  tesseract::TessBaseAPI bare;
  bare.SetVariable("debug_file", "/dev/null");
  bare.Init(veld::TraineddataFolder().c_str(), language.c_str(), tesseract::OEM_LSTM_ONLY);
  bare.SetPageSegMode(tesseract::PSM_AUTO);
  std::printf("engine start (--lang %s): %.3f s\n", language.c_str(), openSeconds);
  std::printf("%-28s %11s %9s %9s %9s %7s\n", "page", "pixels", "bare s", "draft s", "file s",
              "ratio");
  for (const std::string& path : images) {
    cv::Mat image;
    if (!veld::ReadImageFile(path, &image).ok()) {
      std::fprintf(stderr, "%s: cannot read it\n", path.c_str());
      return 1;
    }
    cv::Mat grey;
    cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
    const int dpi = std::clamp(static_cast<int>(std::max(grey.cols, grey.rows) / 11.7 + 0.5), 70, 1200);
    const double bareSeconds = MedianSeconds([&] {
      bare.SetImage(grey.data, grey.cols, grey.rows, 1, static_cast<int>(grey.step));
      bare.SetSourceResolution(dpi);
      delete bare.AnalyseLayout();
      bare.Clear();
    });
    std::size_t regions = 0;
    const double draftSeconds = MedianSeconds([&] {
      std::vector<veld::Region> drafted;
      veld::DraftImage(*engine, image, veld::DraftStyle(), &drafted);
      regions = drafted.size();
    });
    const double fileSeconds = MedianSeconds([&] {
      veld::ImageAnnotation draft;
      veld::DraftImageFile(*engine, path, veld::DraftStyle(), &draft);
    });
    const std::string name = path.substr(path.find_last_of('/') + 1);
    std::printf("%-28s %5dx%-5d %9.3f %9.3f %9.3f %7.2f  (%zu regions)\n", name.c_str(), image.cols,
                image.rows, bareSeconds, draftSeconds, fileSeconds, draftSeconds / bareSeconds,
                regions);
  }
  bare.End();
  return 0;
}
