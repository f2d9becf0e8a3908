// Reading each real page-content file of the corpus, in memory, beside the
// bare pugixml load of the same bytes with the same parse options: its floor;
// apart, and turn about within one benchmark (ReadBesideLoad).
// The reader's work beyond the load (the regions, their types and points,
// what a later lossless save needs kept) is the ratio. Run by
// scripts/bench.sh, or alone:
//   build/bench/bench/veld_corpus_page_read --benchmark_repetitions=5
// The corpus is ../shared/corpus beside the checkout, or $VELD_CORPUS_DIR.
#include <algorithm>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include "formats/format_table.h"
#include "formats/page_reader.h"
#include "model/file_bytes.h"
#include "model/file_name.h"

namespace {

// PageDocument's options: nothing expanded or normalised, every node kept.
constexpr unsigned kToolParse = pugi::parse_pi | pugi::parse_comments |
                                pugi::parse_declaration | pugi::parse_doctype |
                                pugi::parse_cdata | pugi::parse_ws_pcdata;

std::string Bytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// One read as `veld convert` and OpenXML make it, and the seconds it took:
// bytes read from the file, handed over whole (moved) to the reader, which
// keeps them for a later lossless save, with the file's canonical path,
// which the file's open gave (ReadFileBytes). The copy that stands for the
// file's read is made outside the time taken.
double TimedRead(benchmark::State& state, const std::string& canonical, const std::string& bytes) {
  std::string read = bytes;
  const Clock::time_point start = Clock::now();
  const veld::ReadOutcome outcome = veld::ReadPageBytes(std::move(read), canonical);
  benchmark::DoNotOptimize(outcome.annotation.regions.data());
  const double seconds = SecondsSince(start);
  if (outcome.result != veld::ReadResult::kRead) state.SkipWithError(outcome.reason.c_str());
  return seconds;
}

// The floor: pugixml's load of `bytes` in memory with the same options
// (which copies them into a buffer of its own).
void BareLoadOf(benchmark::State& state, const std::string& bytes) {
  pugi::xml_document document;
  if (!document.load_buffer(bytes.data(), bytes.size(), kToolParse, pugi::encoding_auto)) {
    state.SkipWithError("load failed");
  }
  benchmark::DoNotOptimize(document.first_child());
}

double TimedBareLoad(benchmark::State& state, const std::string& bytes) {
  const Clock::time_point start = Clock::now();
  BareLoadOf(state, bytes);
  return SecondsSince(start);
}

void Read(benchmark::State& state, const std::string& path, const std::string& bytes) {
  const std::string canonical = veld::CanonicalFilePath(path);
  for (auto _ : state) state.SetIterationTime(TimedRead(state, canonical, bytes));
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BareLoad(benchmark::State& state, const std::string& bytes) {
  for (auto _ : state) state.SetIterationTime(TimedBareLoad(state, bytes));
}

// The read and the floor turn about within each iteration (which goes
// first alternating), each timed on its own, so that both meet the same
// state of the machine: a processor's clock that moves from second to
// second moves the two alike, as it does not the medians of the two
// benchmarks above, taken seconds apart. The ratio is that of their sums.
void ReadBesideLoad(benchmark::State& state, const std::string& path, const std::string& bytes) {
  const std::string canonical = veld::CanonicalFilePath(path);
  double readSeconds = 0;
  double loadSeconds = 0;
  bool readFirst = true;
  for (auto _ : state) {
    double read = 0;
    double load = 0;
    if (readFirst) {
      read = TimedRead(state, canonical, bytes);
      load = TimedBareLoad(state, bytes);
    } else {
      load = TimedBareLoad(state, bytes);
      read = TimedRead(state, canonical, bytes);
    }
    readFirst = !readFirst;
    readSeconds += read;
    loadSeconds += load;
    state.SetIterationTime(read + load);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["read_us"] = readSeconds / n * 1e6;
  state.counters["load_us"] = loadSeconds / n * 1e6;
  state.counters["ratio"] = loadSeconds > 0 ? readSeconds / loadSeconds : 0;
}

// The same from the disk, the file read as OpenXML reads it: its open, its
// read, its canonical path and its reading (ReadAnnotationXml), beside the
// same read of the bytes (ReadFileBytes) and the bare load: what the open
// of a file costs is the same on both sides.
void ReadFromDisk(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const veld::ReadOutcome outcome = veld::ReadAnnotationXml(path);
    benchmark::DoNotOptimize(outcome.annotation.regions.data());
    state.SetIterationTime(SecondsSince(start));
    if (outcome.result != veld::ReadResult::kRead) state.SkipWithError(outcome.reason.c_str());
  }
}

void BareLoadFromDisk(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    {
      std::string bytes;
      if (!veld::ReadFileBytes(path, veld::kMaxAnnotationFileBytes, &bytes).ok()) {
        state.SkipWithError("read failed");
      }
      BareLoadOf(state, bytes);
    }
    state.SetIterationTime(SecondsSince(start));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* dir = std::getenv("VELD_CORPUS_DIR");
  const std::filesystem::path corpus =
      std::filesystem::path(dir != nullptr ? dir : VELD_DEFAULT_CORPUS_DIR) / "page";
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(corpus, error)) {
    if (entry.path().extension() == ".xml") files.push_back(entry.path());
  }
  if (files.empty()) {
    std::fprintf(stderr, "veld_corpus_page_read: no page-content files in %s\n",
                 corpus.string().c_str());
    return 1;
  }
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    const std::string path = file.string();
    const std::string name = file.stem().string();
    const std::string bytes = Bytes(path);
    benchmark::RegisterBenchmark(("ReadPageXml/" + name).c_str(), Read, path, bytes)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BarePugixmlLoad/" + name).c_str(), BareLoad, bytes)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("ReadBesideLoad/" + name).c_str(), ReadBesideLoad, path, bytes)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("FromDisk/ReadAnnotationXml/" + name).c_str(), ReadFromDisk, path)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("FromDisk/BarePugixmlLoad/" + name).c_str(), BareLoadFromDisk,
                                 path)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
