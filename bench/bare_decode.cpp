// The floor of an open, as a process of its own: reads each file named on the
// command line with one fread and decodes it with libjpeg-turbo into BGR, in
// memory this process never had (as every real open decodes into memory the
// tool never had), keeps every page, and prints the milliseconds of each as a
// JSON list. The end-to-end benchmark runs it beside the tool.
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/bench_pages.h"

int main(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  std::vector<cv::Mat> kept;
  std::printf("[");
  for (int i = 1; i < argc; ++i) {
    const Clock::time_point start = Clock::now();
    kept.push_back(veld::bench::DecodeWithLibjpeg(veld::bench::ReadBytes(argv[i])));
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (kept.back().empty()) return 1;
    std::printf("%s%.3f", i == 1 ? "" : ", ", ms);
  }
  std::printf("]\n");
  return 0;
}
