#!/usr/bin/env bash
# Builds the benchmarks in Release (build/bench) and runs them all: the core
# benchmarks, the HighGUI show and the start-up inside an X server of their
# own (Xvfb), the real binary end to end under Xvfb, jobs of 40 and 200 pages, OpenXML of 100,000 regions, the peak memory with 17 A4 pages open, and the memory and time
# of loading a million regions, `veld convert` over 100 and 10,000 files, over 2,100 real
# page-content files with 1 and 8 workers and its peak memory over 100,000, `veld compare` of 10,000 page pairs, and the drafts. Prints the table of
# ratios and times that docs/performance.md holds; the raw results stay in
# build/bench/results/. Extra arguments go to the core benchmark binary (for
# example --benchmark_filter=Draw).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --bench
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DVELD_BUILD_BENCH=ON -DBUILD_TESTING=OFF \
  >/dev/null
cmake --build build/bench -j"${VELD_JOBS:-2}" >/dev/null
bin=build/bench/bench
out=build/bench/results
mkdir -p "$out"
# Pages and annotation files are made once, on a real disk, beside the build.
export VELD_BENCH_DIR="$PWD/build/bench/bench-data"

echo "core benchmarks..." >&2
"$bin/veld_core_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_enable_random_interleaving=true \
  --benchmark_out="$out/core.json" --benchmark_out_format=json "$@" >&2
echo "page-content files..." >&2
"$bin/veld_page_xml_bench" --benchmark_repetitions=7 --benchmark_report_aggregates_only=true \
  --benchmark_enable_random_interleaving=true \
  --benchmark_out="$out/page_xml.json" --benchmark_out_format=json >&2
echo "the corpus's page-content files read..." >&2
"$bin/veld_corpus_page_read" --benchmark_repetitions=7 --benchmark_report_aggregates_only=true \
  --benchmark_enable_random_interleaving=true \
  --benchmark_out="$out/corpus_page_read.json" --benchmark_out_format=json >&2
echo "HighGUI show (Xvfb)..." >&2
tests/gui/with_xvfb.sh "$bin/veld_highgui_bench" --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true \
  --benchmark_out="$out/highgui.json" --benchmark_out_format=json >&2
echo "start-up (Xvfb)..." >&2
tests/gui/with_xvfb.sh bash bench/startup.sh build/bench/veld >"$out/startup.json"
echo "end to end: the real binary under Xvfb (a few minutes)..." >&2
tests/gui/with_xvfb.sh "$bin/veld_end_to_end" build/bench/veld "$bin/veld_startup_floor" \
  "$bin/veld_bare_decode" "${VELD_E2E_ROUNDS:-7}" >"$out/end_to_end.json"
echo "jobs of 40 and 200 pages, the real binary under Xvfb (a few minutes)..." >&2
tests/gui/with_xvfb.sh "$bin/veld_job_end_to_end" build/bench/veld "$bin/veld_bare_decode" \
  "${VELD_JOB_ROUNDS:-3}" >"$out/job_end_to_end.json"
echo "OpenXML of 100,000 regions: the core's calls, and the real binary under Xvfb..." >&2
"$bin/veld_openxml_steps" "${VELD_OPENXML_ROUNDS:-7}" >"$out/openxml_steps.json"
tests/gui/with_xvfb.sh "$bin/veld_openxml_end_to_end" build/bench/veld "$bin/veld_bare_tinyxml_load" \
  "${VELD_OPENXML_ROUNDS:-7}" >"$out/openxml_end_to_end.json"
echo "peak memory (core only, no Qt)..." >&2
"$bin/veld_peak_memory" >"$out/memory.json"
echo "pages through the decoded-page cache (about a minute)..." >&2
"$bin/veld_cache_memory" >"$out/cache.json"
echo "a million regions (about a minute)..." >&2
{ "$bin/veld_region_memory" --read-only; "$bin/veld_region_memory"; } >"$out/regions.json"
echo "veld convert over 100 and 10,000 files (a few minutes)..." >&2
"$bin/veld_convert_batch" build/bench/veld "${VELD_CONVERT_ROUNDS:-3}" >"$out/convert.json"
echo "veld compare of 10,000 page pairs on one core..." >&2
"$bin/veld_compare_bench" build/bench/veld "${VELD_COMPARE_ROUNDS:-5}" >"$out/compare.json"
echo "drafts: an A4 page beside a bare AnalyseLayout, one core..." >&2
OMP_THREAD_LIMIT=1 taskset -c 0 "$bin/veld_draft_bench" >"$out/draft.txt"
echo "drafts against ground truth (tesseract's command for its own paragraphs)..." >&2
if [ -d ../shared/corpus/pages ] || [ -n "${VELD_CORPUS_DIR:-}" ]; then
  bash bench/draft_quality.sh build/bench >"$out/draft_quality.txt"
fi
echo "veld convert over 2,100 real files with 1 and 8 workers, and over 100,000 (a few minutes)..." >&2
"$bin/veld_convert_corpus" build/bench/veld >"$out/convert_corpus.json"

{
  echo "Machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
  echo
  python3 bench/report.py "$out"
} | tee "$out/table.md"
