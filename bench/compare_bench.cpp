// `veld compare` of 10,000 page pairs of 15 regions each, on one core: the
// matching and counting alone (ScorePages on pages in memory), and the real
// binary over 10,000 + 10,000 annotation files on disk, reading included.
// The process and its children are held to one CPU, so that the times are
// those of one core whatever the machine. Beside the binary, its floor:
// TinyXML's own load of the same files, the parse every read does.
//
// The pages are made from a fixed seed: 15 boxes on an A4 page in five
// types; the other's copy of each box shifted by up to 60 pixels, one box in
// fifteen left out, one retyped, and one extra box on every third page, as
// two people's regions of the same page differ. The files (the tool's own
// dialect) are made once in DataFolder(). Prints one JSON object; bench/
// report.py makes the table of it.
//
//   veld_compare_bench VELD [ROUNDS]
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "bench/bench_pages.h"
#include "scoring/agreement.h"

namespace veld::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kPages = 10000;
constexpr int kRegions = 15;
const char* const kTypes[] = {"paragraph", "title", "image", "table", "pagenumber"};

// Both sides of every page, made from a fixed seed.
std::vector<ComparedPage> MadePages() {
  std::mt19937 random(20261221);
  const auto uniform = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  std::vector<ComparedPage> pages(kPages);
  for (int p = 0; p < kPages; ++p) {
    ComparedPage& page = pages[p];
    page.name = "page" + std::to_string(p) + ".jpg";
    for (int r = 0; r < kRegions; ++r) {
      // Rows of boxes down the page, as text blocks stand.
      const double x0 = uniform(100, 600), y0 = 150 + r * 220;
      const double x1 = x0 + uniform(600, 1700), y1 = y0 + uniform(80, 200);
      const std::string type = kTypes[uniform(0, 4)];
      page.reference.push_back({type, Box{x0, y0, x1, y1}, r});
      const int fate = uniform(0, 14);
      if (fate == 0) continue;  // left out by the other
      const double dx = uniform(-60, 60), dy = uniform(-30, 30);
      page.other.push_back({fate == 1 ? kTypes[(uniform(0, 4))] : type,
                            Box{x0 + dx, y0 + dy, x1 + dx, y1 + dy},
                            static_cast<int>(page.other.size())});
    }
    if (p % 3 == 0) {
      page.other.push_back({"image", Box{1800, 3300, 2300, 3450},
                            static_cast<int>(page.other.size())});
    }
  }
  return pages;
}

std::string OwnFile(const std::string& name, const std::vector<ScoredRegion>& regions) {
  std::string text = "<annotation>\n    <imageName>" + name +
                     "</imageName>\n    <imageWidth>2480</imageWidth>\n"
                     "    <imageHeight>3508</imageHeight>\n";
  for (const ScoredRegion& region : regions) {
    const Box& b = region.box;
    const auto n = [](double v) { return std::to_string(static_cast<int>(v)); };
    text += "    <textRegion>\n        <regionID>" + std::to_string(region.position) +
            "</regionID>\n        <regionType>" + region.type +
            "</regionType>\n        <regionCoordinate>" + n(b.x0) + "," + n(b.y0) + "," +
            n(b.x1) + "," + n(b.y0) + "," + n(b.x1) + "," + n(b.y1) + "," + n(b.x0) + "," +
            n(b.y1) + "</regionCoordinate>\n    </textRegion>\n";
  }
  return text + "</annotation>\n";
}

// The two folders of files, made on first use.
fs::path MadeFolders(const std::vector<ComparedPage>& pages) {
  const fs::path base = fs::path(DataFolder()) / "compare-10000";
  if (fs::exists(base / "done")) return base;
  fs::remove_all(base);
  for (const char* side : {"reference", "other"}) fs::create_directories(base / side);
  for (const ComparedPage& page : pages) {
    const std::string stem = page.name.substr(0, page.name.size() - 4);
    std::ofstream(base / "reference" / (stem + ".xml")) << OwnFile(page.name, page.reference);
    std::ofstream(base / "other" / (stem + ".xml")) << OwnFile(page.name, page.other);
  }
  std::ofstream(base / "done") << "made\n";
  return base;
}

struct Times {
  double wall;  // ms
  double cpu;   // ms of user and system time
};

Times TimedCompare(const std::string& veld, const fs::path& base) {
  std::vector<std::string> args = {veld, "compare", (base / "reference").string(),
                                   (base / "other").string(), "--json",
                                   (base / "agreement.json").string()};
  const ProcessRun run = RunProcess(std::move(args));
  if (!run.succeeded()) throw std::runtime_error("veld compare failed");
  return {run.wallMs, run.cpuMs};
}

// The floor of reading the files: TinyXML's own load of each of them, in
// this process, with nothing made of what it parsed.
double TinyXmlLoadMs(const fs::path& base) {
  std::vector<fs::path> files;
  for (const char* side : {"reference", "other"}) {
    for (const auto& entry : fs::directory_iterator(base / side)) files.push_back(entry.path());
  }
  const auto start = std::chrono::steady_clock::now();
  for (const fs::path& file : files) {
    TiXmlDocument document;
    if (!document.LoadFile(file.string().c_str())) throw std::runtime_error("TinyXML cannot load " + file.string());
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return (values[n / 2] + values[(n - 1) / 2]) / 2;
}

std::string List(const std::vector<double>& values) {
  std::string list;
  for (double v : values) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    list += (list.empty() ? "" : ", ") + std::string(text);
  }
  return "[" + list + "]";
}

// Holds this process, and the children it starts, to the first CPU it may
// run on.
void HoldToOneCore() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    sched_setaffinity(0, sizeof one, &one);
    return;
  }
}

}  // namespace
}  // namespace veld::bench

int main(int argc, char** argv) {
  using namespace veld::bench;
  if (argc < 2) {
    std::fprintf(stderr, "usage: veld_compare_bench VELD [ROUNDS]\n");
    return 2;
  }
  const std::string veld = fs::absolute(argv[1]).string();
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  HoldToOneCore();
  try {
    const std::vector<veld::ComparedPage> pages = MadePages();
    std::vector<double> scoring;
    long long matched = 0;
    for (int round = 0; round < rounds; ++round) {
      const auto start = std::chrono::steady_clock::now();
      const veld::Agreement agreement = veld::ScorePages(pages, veld::ScoreOptions());
      scoring.push_back(std::chrono::duration<double, std::milli>(
                            std::chrono::steady_clock::now() - start)
                            .count());
      matched = agreement.overall.tp[0];
      std::fprintf(stderr, "  scoring: %.1f ms (%lld matched at 0.5)\n", scoring.back(), matched);
    }
    const fs::path base = MadeFolders(pages);
    std::vector<double> wall, cpu, floor;
    for (int round = 0; round < rounds; ++round) {
      floor.push_back(TinyXmlLoadMs(base));
      std::fprintf(stderr, "  TinyXML's load of the files: %.0f ms\n", floor.back());
      const Times times = TimedCompare(veld, base);
      wall.push_back(times.wall);
      cpu.push_back(times.cpu);
      std::fprintf(stderr, "  veld compare: %.0f ms, %.0f ms of CPU\n", times.wall, times.cpu);
    }
    std::printf(
        "{\"pages\": %d, \"regions_per_page\": %d, \"rounds\": %d, \"matched_at_50\": %lld, "
        "\"scoring_ms\": %.1f, \"scoring_runs_ms\": %s, \"binary_ms\": %.1f, "
        "\"binary_cpu_ms\": %.1f, \"binary_runs_ms\": %s, \"tinyxml_load_ms\": %.1f}\n",
        kPages, kRegions, rounds, matched, Median(scoring), List(scoring).c_str(), Median(wall),
        Median(cpu), List(wall).c_str(), Median(floor));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "veld_compare_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
