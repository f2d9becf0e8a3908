// `veld convert` over batches of small annotation files: the real binary, run
// as a user runs it on a folder of files, for 100 and for 10,000 files, to
// each of the three formats. Reports the wall time of a whole run, and the
// wall time and the CPU time (user and system) per file. A batch whose work grows with the number
// of files alone takes about the same time per file at 10,000 as at 100; a step that grows with the
// files written so far (a folder read again for each file) shows as a time per file that grows with
// the batch.
//
// The inputs (files of the tool's own dialect, four regions each) are made
// once in DataFolder(); every run writes into a fresh output folder, as a
// first conversion does. Prints one JSON object; bench/report.py makes the
// table of it.
//
//   veld_convert_batch VELD [ROUNDS]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_pages.h"

namespace veld::bench {
namespace {

namespace fs = std::filesystem;

// A small file of the tool's own dialect: an A4 page with four regions, as
// a page marked by hand gives it.
std::string SmallAnnotation(int number) {
  std::string text = "<annotation>\n    <imageName>page" + std::to_string(number) +
                     ".jpg</imageName>\n    <imageWidth>2480</imageWidth>\n"
                     "    <imageHeight>3508</imageHeight>\n";
  const char* types[] = {"title", "paragraph", "image", "pagenumber"};
  for (int r = 0; r < 4; ++r) {
    const int x = 200 + r * 40 + number % 50, y = 300 + r * 700;
    const std::string points = std::to_string(x) + "," + std::to_string(y) + "," +
                               std::to_string(x + 1800) + "," + std::to_string(y) + "," +
                               std::to_string(x + 1800) + "," + std::to_string(y + 600) + "," +
                               std::to_string(x) + "," + std::to_string(y + 600);
    text += std::string("    <") + (r == 2 ? "imageRegion" : "textRegion") +
            ">\n        <regionID>" + std::to_string(r) + "</regionID>\n        <regionType>" +
            types[r] + "</regionType>\n        <regionCoordinate>" + points +
            "</regionCoordinate>\n    </" + (r == 2 ? "imageRegion" : "textRegion") + ">\n";
  }
  return text + "</annotation>\n";
}

// The paths of `count` input files, made on first use.
std::vector<std::string> Inputs(int count) {
  const fs::path folder = fs::path(DataFolder()) / ("convert-inputs-" + std::to_string(count));
  fs::create_directories(folder);
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) {
    const fs::path path = folder / ("page" + std::to_string(i) + ".xml");
    if (!fs::exists(path)) {
      std::ofstream(path) << SmallAnnotation(i);
    }
    paths.push_back(path.string());
  }
  return paths;
}

// The time of one run, in milliseconds.
struct Times {
  double wall;  // from fork to its exit
  double cpu;   // user and system time of the process: its work without the
                // waits for the disk, which fsync makes long and uneven
};

// Runs `veld convert --to to --output output inputs...` and returns its
// times; throws when it fails.
Times TimedConvert(const std::string& veld, const std::string& to, const std::string& output,
                   const std::vector<std::string>& inputs) {
  std::vector<std::string> args = {veld, "convert", "--to", to, "--output", output};
  args.insert(args.end(), inputs.begin(), inputs.end());
  const ProcessRun run = RunProcess(std::move(args));
  if (!run.succeeded()) {
    throw std::runtime_error("veld convert --to " + to + " failed on " +
                             std::to_string(inputs.size()) + " files");
  }
  return {run.wallMs, run.cpuMs};
}

std::string Number(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return (values[n / 2] + values[(n - 1) / 2]) / 2;
}

}  // namespace
}  // namespace veld::bench

int main(int argc, char** argv) {
  using namespace veld::bench;
  if (argc < 2) {
    std::fprintf(stderr, "usage: veld_convert_batch VELD [ROUNDS]\n");
    return 2;
  }
  const std::string veld = fs::absolute(argv[1]).string();
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const fs::path outputs = fs::path(DataFolder()) / "convert-outputs";
  try {
    std::string json = "{\"rounds\": " + std::to_string(rounds) + ", \"runs\": [";
    bool first = true;
    for (const int count : {100, 10000}) {
      const std::vector<std::string> inputs = Inputs(count);
      for (const char* to : {"veld", "page", "coco"}) {
        std::vector<double> wall, cpu;
        for (int round = 0; round < rounds; ++round) {
          fs::remove_all(outputs);
          fs::create_directories(outputs);
          const std::string output =
              std::string(to) == "coco" ? (outputs / "set.json").string() : outputs.string();
          const Times times = TimedConvert(veld, to, output, inputs);
          wall.push_back(times.wall);
          cpu.push_back(times.cpu);
          std::fprintf(stderr, "  %s, %d files: %.0f ms, %.0f ms of CPU\n", to, count, times.wall,
                       times.cpu);
        }
        std::string list;
        for (double t : wall) list += (list.empty() ? "" : ", ") + Number(t, 1);
        json += std::string(first ? "" : ", ") + "{\"to\": \"" + to +
                "\", \"files\": " + std::to_string(count) + ", \"ms\": " + Number(Median(wall), 1) +
                ", \"ms_per_file\": " + Number(Median(wall) / count, 4) +
                ", \"cpu_ms_per_file\": " + Number(Median(cpu) / count, 4) + ", \"runs_ms\": [" +
                list + "]}";
        first = false;
      }
    }
    fs::remove_all(outputs);
    std::printf("%s]}\n", json.c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "veld_convert_batch: %s\n", error.what());
    return 1;
  }
  return 0;
}
