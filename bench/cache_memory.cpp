// Pages held through the decoded-page cache beside pages held whole, as the
// document holds them today: the peak resident memory of decoding 40 and 200
// A4 pages at the scale of their canvas cells through a cache of 300 MB, and
// of decoding each whole and keeping it; then the time of 200 decodes at the
// cells' scale beside 200 whole ones. Run without arguments it makes the
// pages, then runs each measurement in a fresh process of its own (a peak is
// a property of a whole process) and prints one JSON object a line.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_pages.h"
#include "model/decode_scale.h"
#include "model/decoded_page_cache.h"
#include "model/image_file.h"
#include "views/grid_layout.h"

extern char** environ;

namespace {

using namespace veld;

constexpr std::size_t kBudgetBytes = 300u * 1024 * 1024;
constexpr int kMostPages = 200;
const double kMb = 1024.0 * 1024.0;

// kMostPages distinct page files: copies of the 17 benchmark pages under
// names of their own, so that each is its own key and its own read, with the
// decoder's work of a real page.
std::vector<std::string> ManyPagePaths(int count) {
  const std::vector<std::string>& pages = bench::PagePaths();
  const std::string folder = bench::DataFolder() + "/many";
  mkdir(folder.c_str(), 0777);
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) {
    const std::string path = folder + "/page" + std::to_string(i + 1) + ".jpg";
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
      const std::vector<unsigned char> bytes = bench::ReadBytes(pages[i % pages.size()]);
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
      if (!out) throw std::runtime_error("cannot write " + path);
    }
    paths.push_back(path);
  }
  return paths;
}

double PeakMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) * 1024.0 / kMb;
}

// The scale the canvas shows `count` pages at: its cell's size.
ImageScale CellScale(int count) {
  const GridLayout layout = ComputeGridLayout(count);
  return ScaleForSize(cv::Size(bench::kPageWidth, bench::kPageHeight),
                      cv::Size(layout.cellWidth, layout.cellHeight));
}

void Fail(const std::string& path, const Status& status) {
  std::fprintf(stderr, "%s: %s\n", path.c_str(), status.reason().c_str());
  std::exit(1);
}

// Every page asked ahead, then each taken and held, as a canvas showing all
// of them holds them.
int Cached(int count) {
  const std::vector<std::string> paths = ManyPagePaths(count);
  const ImageScale scale = CellScale(count);
  DecodedPageCache cache(kBudgetBytes);
  for (const std::string& path : paths) cache.Prefetch(path, scale);
  std::vector<std::shared_ptr<const cv::Mat>> shown;
  double decoded = 0;
  for (const std::string& path : paths) {
    std::shared_ptr<const cv::Mat> pixels;
    const Status status = cache.Get(path, scale, &pixels);
    if (!status.ok()) Fail(path, status);
    decoded += static_cast<double>(pixels->total() * pixels->elemSize());
    shown.push_back(std::move(pixels));
  }
  std::printf(
      "{\"mode\": \"cached\", \"pages\": %d, \"scale\": %d, \"decoded_mb\": %.1f, "
      "\"held_mb\": %.1f, \"budget_mb\": %.0f, \"peak_rss_mb\": %.1f}\n",
      count, static_cast<int>(scale), decoded / kMb,
      static_cast<double>(cache.bytesHeld()) / kMb, kBudgetBytes / kMb, PeakMb());
  return 0;
}

// The page view stepping through the pages whole: one in view at a time, the
// rest kept as the budget allows.
int CachedWhole(int count) {
  const std::vector<std::string> paths = ManyPagePaths(count);
  DecodedPageCache cache(kBudgetBytes);
  std::shared_ptr<const cv::Mat> shown;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (i + 1 < paths.size()) cache.Prefetch(paths[i + 1], ImageScale::kWhole);
    const Status status = cache.Get(paths[i], ImageScale::kWhole, &shown);
    if (!status.ok()) Fail(paths[i], status);
  }
  std::printf(
      "{\"mode\": \"cached_whole\", \"pages\": %d, \"scale\": 1, \"held_mb\": %.1f, "
      "\"budget_mb\": %.0f, \"evictions\": %d, \"peak_rss_mb\": %.1f}\n",
      count, static_cast<double>(cache.bytesHeld()) / kMb, kBudgetBytes / kMb,
      cache.counts().evictions, PeakMb());
  return 0;
}

// Each page decoded whole and kept, as the document keeps them today.
int Whole(int count) {
  const std::vector<std::string> paths = ManyPagePaths(count);
  std::vector<cv::Mat> kept(paths.size());
  double decoded = 0;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const Status status = ReadImageFile(paths[i], &kept[i]);
    if (!status.ok()) Fail(paths[i], status);
    decoded += static_cast<double>(kept[i].total() * kept[i].elemSize());
  }
  std::printf(
      "{\"mode\": \"whole\", \"pages\": %d, \"scale\": 1, \"decoded_mb\": %.1f, "
      "\"peak_rss_mb\": %.1f}\n",
      count, decoded / kMb, PeakMb());
  return 0;
}

// kMostPages decodes at the cells' scale and as many whole, page by page in
// turn, each let go after; the time of each kind summed.
int Time() {
  using Clock = std::chrono::steady_clock;
  const std::vector<std::string> paths = ManyPagePaths(kMostPages);
  const ImageScale scale = CellScale(kMostPages);
  double scaledMs = 0;
  double wholeMs = 0;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    for (const bool scaledFirst : {i % 2 == 0, i % 2 != 0}) {
      const ImageScale at = scaledFirst ? scale : ImageScale::kWhole;
      cv::Mat image;
      const Clock::time_point start = Clock::now();
      const Status status = ReadImageFile(paths[i], &image, nullptr, at);
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      if (!status.ok()) Fail(paths[i], status);
      (at == ImageScale::kWhole ? wholeMs : scaledMs) += ms;
    }
  }
  std::printf(
      "{\"mode\": \"time\", \"pages\": %d, \"scale\": %d, \"scaled_ms\": %.0f, "
      "\"whole_ms\": %.0f, \"ratio\": %.2f}\n",
      kMostPages, static_cast<int>(scale), scaledMs, wholeMs, wholeMs / scaledMs);
  return 0;
}

int RunFresh(const char* self, const std::vector<std::string>& arguments) {
  std::vector<char*> argv = {const_cast<char*>(self)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, self, nullptr, nullptr, argv.data(), environ) != 0) return 1;
  int status = 0;
  waitpid(pid, &status, 0);
  std::fflush(stdout);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3) {
    const std::string mode = argv[1];
    const int count = std::atoi(argv[2]);
    if (count < 1 || count > kMostPages) return 2;
    if (mode == "cached") return Cached(count);
    if (mode == "cached_whole") return CachedWhole(count);
    if (mode == "whole") return Whole(count);
    return 2;
  }
  if (argc == 2 && std::string(argv[1]) == "time") return Time();
  // The pages are made here, outside every measured process.
  ManyPagePaths(kMostPages);
  int failed = 0;
  for (const int count : {40, kMostPages}) {
    failed |= RunFresh(argv[0], {"cached", std::to_string(count)});
    failed |= RunFresh(argv[0], {"whole", std::to_string(count)});
  }
  failed |= RunFresh(argv[0], {"cached_whole", std::to_string(kMostPages)});
  failed |= RunFresh(argv[0], {"time"});
  return failed;
}
