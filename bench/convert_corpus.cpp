// `veld convert --to coco` over a corpus of real page-content files, the real
// binary as a user runs it:
//   - speed: 2,100 files (the corpus's few real files repeated as copies
//     under other names) with --jobs 8 beside --jobs 1, three runs of each,
//     turn about; the medians and their ratio, and whether both wrote the
//     same bytes;
//   - memory: 100,000 files (hard links to those copies, so that the disk
//     holds the bytes of a few files only) given through --from-list, the
//     peak resident memory of the process (its rusage), with --jobs 1 and
//     with --jobs 8.
// Everything is made in a folder of its own under $TMPDIR (or /tmp) and
// removed at the end. Prints one JSON object; bench/report.py makes the
// table of it.
//
//   veld_convert_corpus VELD [CORPUS_PAGE_FOLDER] [FILES_FOR_MEMORY]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_pages.h"

namespace {

namespace fs = std::filesystem;

struct Run {
  double ms = 0;       // wall time, fork to exit
  double peakMb = 0;   // the process's peak resident memory
};

// Runs `veld convert args...` and returns its time and peak memory; throws
// when it does not exit 0.
Run Convert(const std::string& veld, std::vector<std::string> args) {
  args.insert(args.begin(), {veld, "convert"});
  const veld::bench::ProcessRun done = veld::bench::RunProcess(std::move(args));
  if (!done.succeeded()) {
    throw std::runtime_error("veld convert failed (status " + std::to_string(done.status) + ")");
  }
  Run run;
  run.ms = done.wallMs;
  run.peakMb = done.peakMb;
  return run;
}

std::string Bytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return (values[n / 2] + values[(n - 1) / 2]) / 2;
}

std::string List(const std::vector<double>& values) {
  std::string text;
  char number[32];
  for (double value : values) {
    std::snprintf(number, sizeof number, "%.1f", value);
    text += (text.empty() ? "" : ", ") + std::string(number);
  }
  return "[" + text + "]";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: veld_convert_corpus VELD [CORPUS_PAGE_FOLDER] [FILES]\n");
    return 2;
  }
  const std::string veld = fs::absolute(argv[1]).string();
  const fs::path corpus = argc > 2 ? fs::path(argv[2])
                                   : fs::path(VELD_DEFAULT_CORPUS_DIR) / "page";
  const int memoryFiles = argc > 3 ? std::max(1, std::atoi(argv[3])) : 100000;
  std::vector<fs::path> real;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(corpus, error)) {
    if (entry.path().extension() == ".xml") real.push_back(entry.path());
  }
  std::sort(real.begin(), real.end());
  if (real.empty()) {
    std::fprintf(stderr, "veld_convert_corpus: no page-content files in %s\n",
                 corpus.string().c_str());
    return 1;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/veld-corpus-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path work = pattern;
  int exit = 0;
  try {
    // 2,100 copies, the real files in turn, each under a name of its own.
    const fs::path copies = work / "copies";
    fs::create_directories(copies);
    std::vector<std::string> inputs;
    for (int i = 0; i < 2100; ++i) {
      const fs::path& source = real[i % real.size()];
      const fs::path copy = copies / ("page" + std::to_string(i) + "-" + source.filename().string());
      fs::copy_file(source, copy);
      inputs.push_back(copy.string());
    }
    std::vector<double> one, eight;
    std::string firstBytes;
    bool same = true;
    for (int round = 0; round < 3; ++round) {
      for (const int jobs : {1, 8}) {
        const fs::path output = work / ("jobs" + std::to_string(jobs) + ".json");
        std::vector<std::string> args = {"--to", "coco", "--jobs", std::to_string(jobs),
                                         "--output", output.string()};
        args.insert(args.end(), inputs.begin(), inputs.end());
        const Run run = Convert(veld, args);
        (jobs == 1 ? one : eight).push_back(run.ms);
        std::fprintf(stderr, "  2,100 files, --jobs %d: %.0f ms\n", jobs, run.ms);
        const std::string bytes = Bytes(output);
        if (firstBytes.empty()) firstBytes = bytes;
        same = same && bytes == firstBytes;
        fs::remove(output);
      }
    }
    const double ratio = Median(eight) / Median(one);

    // The many files: hard links to the copies, listed in a file.
    const fs::path many = work / "many";
    fs::create_directories(many);
    const fs::path list = work / "list.txt";
    {
      std::ofstream names(list);
      for (int i = 0; i < memoryFiles; ++i) {
        const fs::path link = many / ("p" + std::to_string(i) + ".xml");
        fs::create_hard_link(inputs[i % inputs.size()], link);
        names << link.string() << '\n';
      }
    }
    std::vector<double> peaks;
    for (const int jobs : {1, 8}) {
      const fs::path output = work / "many.json";
      const Run run = Convert(veld, {"--to", "coco", "--jobs", std::to_string(jobs), "--from-list",
                                     list.string(), "--output", output.string()});
      peaks.push_back(run.peakMb);
      std::fprintf(stderr, "  %d files, --jobs %d: %.0f ms, peak %.1f MB, output %.0f MB\n",
                   memoryFiles, jobs, run.ms, run.peakMb,
                   static_cast<double>(fs::file_size(output)) / 1e6);
      fs::remove(output);
    }
    std::printf(
        "{\"files\": 2100, \"jobs1_ms\": %.1f, \"jobs8_ms\": %.1f, \"ratio\": %.3f, "
        "\"jobs1_runs_ms\": %s, \"jobs8_runs_ms\": %s, \"same_bytes\": %s, "
        "\"memory_files\": %d, \"peak_mb_jobs1\": %.1f, \"peak_mb_jobs8\": %.1f}\n",
        Median(one), Median(eight), ratio, List(one).c_str(), List(eight).c_str(),
        same ? "true" : "false", memoryFiles, peaks[0], peaks[1]);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "veld_convert_corpus: %s\n", failure.what());
    exit = 1;
  }
  fs::remove_all(work, error);
  return exit;
}
