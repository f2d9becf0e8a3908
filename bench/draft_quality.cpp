// The quality of drafts against ground truth of real pages, beside the
// paragraphs of tesseract's own command: F1 of regions matched at IoU >= 0.5
// (separators aside) and the keystroke-level time to correct each draft
// (drafting/match_score.h), plain and fitted leave-one-out (each page drafted
// in the style fitted to the other pages of its set).
//
//   veld_draft_quality SET IMAGE TRUTH TESSERACT_HOCR [SET IMAGE TRUTH HOCR]...
//
// TRUTH is any annotation file the tool reads; TESSERACT_HOCR the hOCR that
// `tesseract IMAGE out --psm 3 hocr` wrote for it ("-" for none). Prints a
// row a page and the means (bench/draft_quality.sh runs it on the corpus).
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "drafting/draft_regions.h"
#include "drafting/draft_style_fit.h"
#include "drafting/layout_engine.h"
#include "drafting/match_score.h"
#include "formats/format_table.h"
#include "model/file_name.h"
#include "model/image_file.h"

namespace {

struct Page {
  std::string set, image;
  veld::DraftExample example;
  bool hasBaseline = false;
  veld::PageMatch baseline;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || (argc - 1) % 4 != 0) {
    std::fprintf(stderr, "usage: %s SET IMAGE TRUTH HOCR|- ...\n", argv[0]);
    return 2;
  }
  std::unique_ptr<veld::LayoutEngine> engine;
  const veld::Status opened = veld::LayoutEngine::Open(veld::DefaultDraftLanguage(), &engine);
  if (!opened.ok()) {
    std::fprintf(stderr, "%s\n", opened.reason().c_str());
    return 1;
  }
  std::vector<Page> pages;
  for (int i = 1; i + 3 < argc; i += 4) {
    Page page;
    page.set = argv[i];
    page.image = argv[i + 1];
    const veld::ReadOutcome truth = veld::ReadAnnotationXml(argv[i + 2]);
    cv::Mat pixels;
    const veld::Status read = veld::ReadImageFile(page.image, &pixels);
    if (truth.result != veld::ReadResult::kRead || !read.ok()) {
      std::fprintf(stderr, "%s: cannot read it or its truth: %s%s\n", page.image.c_str(),
                   truth.reason.c_str(), read.reason().c_str());
      return 1;
    }
    page.example.truth = truth.annotation.regions;
    if (!engine->Analyse(pixels, &page.example.layout).ok()) return 1;
    if (std::string(argv[i + 3]) != "-") {
      const veld::ReadOutcome hocr = veld::ReadAnnotationXml(argv[i + 3]);
      std::vector<veld::Region> paragraphs;
      for (const veld::Region& region : hocr.annotation.regions) {
        if (region.regionType == "paragraph") paragraphs.push_back(region);
      }
      page.hasBaseline = hocr.result == veld::ReadResult::kRead;
      page.baseline = veld::MatchRegions(page.example.truth, paragraphs, pixels.cols, pixels.rows);
    }
    pages.push_back(std::move(page));
  }
  std::printf("%-10s %-34s %6s %9s %9s %9s %8s %8s\n", "set", "page", "truth", "tess F1",
              "draft F1", "LOO F1", "draft s", "LOO s");
  double sums[5] = {0, 0, 0, 0, 0};
  int baselines = 0;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const Page& page = pages[i];
    const int width = page.example.layout.width, height = page.example.layout.height;
    const veld::PageMatch plain = veld::MatchRegions(
        page.example.truth, veld::DraftRegions(page.example.layout, veld::DraftStyle()), width,
        height);
    std::vector<veld::DraftExample> others;
    for (std::size_t j = 0; j < pages.size(); ++j) {
      if (j != i && pages[j].set == page.set) others.push_back(pages[j].example);
    }
    const veld::DraftStyle fitted = veld::FitDraftStyle(others);
    const veld::PageMatch loo = veld::MatchRegions(
        page.example.truth, veld::DraftRegions(page.example.layout, fitted), width, height);
    std::printf("%-10s %-34s %6d %9s %9.2f %9.2f %8.1f %8.1f\n", page.set.c_str(),
                veld::FileNameOfPath(page.image).c_str(), plain.truth,
                page.hasBaseline ? std::to_string(page.baseline.F1()).substr(0, 4).c_str() : "-",
                plain.F1(), loo.F1(), plain.seconds, loo.seconds);
    if (page.hasBaseline) {
      sums[0] += page.baseline.F1();
      ++baselines;
    }
    sums[1] += plain.F1();
    sums[2] += loo.F1();
    sums[3] += plain.seconds;
    sums[4] += loo.seconds;
  }
  const double n = static_cast<double>(pages.size());
  std::printf("%-45s %9.2f %9.2f %9.2f %8.1f %8.1f\n", "mean", baselines ? sums[0] / baselines : 0.0,
              sums[1] / n, sums[2] / n, sums[3] / n, sums[4] / n);
  return 0;
}
