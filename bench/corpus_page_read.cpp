// Reading each real page-content file of the corpus, in memory, beside the
// bare pugixml load of the same bytes with the same parse options: its floor.
// The reader's work beyond the load (the regions, their types and points,
// what a later lossless save needs kept) is the ratio. Run by
// scripts/bench.sh, or alone:
//   build/bench/bench/veld_corpus_page_read --benchmark_repetitions=5
// The corpus is ../shared/corpus beside the checkout, or $VELD_CORPUS_DIR.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include "formats/page_reader.h"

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

void Read(benchmark::State& state, const std::string& path, const std::string& bytes) {
  for (auto _ : state) {
    const veld::ReadOutcome read = veld::ReadPageXml(bytes, path);
    if (read.result != veld::ReadResult::kRead) state.SkipWithError(read.reason.c_str());
    benchmark::DoNotOptimize(read.annotation.regions.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BareLoad(benchmark::State& state, const std::string& bytes) {
  for (auto _ : state) {
    pugi::xml_document document;
    if (!document.load_buffer(bytes.data(), bytes.size(), kToolParse, pugi::encoding_auto)) {
      state.SkipWithError("load failed");
    }
    benchmark::DoNotOptimize(document.first_child());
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
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BarePugixmlLoad/" + name).c_str(), BareLoad, bytes)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
