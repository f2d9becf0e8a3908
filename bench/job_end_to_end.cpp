// A job as the user meets it: the real binary opening a folder of A4 pages
// (`veld DIR`) inside an X server, then paging through it in the page view,
// timed by what reaches the screen (see bench/x_screen.h). Figures, each
// beside its floor in the same round:
//   open       from exec until the image window shows the tiled canvas of
//              the job ("image: N pages - 0 regions"), for 40 and 200 pages,
//              beside one process's fread and libjpeg-turbo decode of the
//              same 200 files in turn (veld_bare_decode) (the open of one
//              page is veld_end_to_end's);
//   PageDown   from the key until the next page is drawn in the page view,
//              for every page of the job, at the pace of a user who looks
//              at each page (the next key once the screen has been quiet for
//              250 ms);
//   memory     the peak resident memory (VmHWM) of the session after it has
//              opened the job and shown every page.
// The pages are the 17 distinct pages of the other benchmarks, linked under
// the names p001.jpg ... of each job's folder (the tool decodes each path
// on its own). Prints one JSON object; bench/report.py makes the table.
//
//   veld_job_end_to_end VELD BARE_DECODE [ROUNDS]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_pages.h"
#include "bench/x_screen.h"

namespace veld::bench {
namespace {

std::string PageName(int k) {
  char name[32];
  std::snprintf(name, sizeof name, "p%03d.jpg", k);
  return name;
}

// The folder of a job of `pages` pages in DataFolder(), made on first use;
// its annotation files and lock of an earlier run taken away.
std::string JobFolder(int pages) {
  const std::string folder = DataFolder() + "/job" + std::to_string(pages);
  Run("mkdir -p '" + folder + "' && rm -f '" + folder + "'/*.xml '" + folder + "'/.veld.lock");
  for (int k = 1; k <= pages; ++k) {
    const std::string link = folder + "/" + PageName(k);
    if (access(link.c_str(), F_OK) == 0) continue;
    const std::string& page = PagePaths()[(k - 1) % PagePaths().size()];
    if (::link(page.c_str(), link.c_str()) != 0) Run("cp '" + page + "' '" + link + "'");
  }
  char* resolved = realpath(folder.c_str(), nullptr);
  const std::string whole = resolved;
  std::free(resolved);
  return whole;
}

double Sum(const std::string& list) {
  double sum = 0;
  for (const char* at = list.c_str(); *at != '\0';) {
    char* end = nullptr;
    const double value = std::strtod(at, &end);
    if (end == at) {
      ++at;
      continue;
    }
    sum += value;
    at = end;
  }
  return sum;
}

struct JobRun {
  double openMs = 0;
  std::vector<double> pageDownMs;
  double peakMb = 0;
};

JobRun RunJob(Screen& screen, const std::string& veld, const std::string& folder, int pages) {
  JobRun run;
  Window image = 0;
  pid_t pid = 0;
  const std::string canvas = "image: " + std::to_string(pages) + " pages - 0 regions";
  run.openMs = TimeUntilShown(
      screen, [&](const std::string& title) { return title.rfind(canvas, 0) == 0; },
      canvas.c_str(), &image, [&] { pid = Start(veld, {folder}); });
  // Into the page view of the first page: Z with the pointer on it.
  screen.Raise(image);
  screen.MovePointer(image, 10, 10);
  Focus(image);
  const auto shows = [pages](int k) {
    return ": " + PageName(k) + " - " + std::to_string(k) + " of " + std::to_string(pages) + " - ";
  };
  TimeUntilShown(
      screen,
      [&](const std::string& title) { return title.find(shows(1)) != std::string::npos; },
      "the page view", &image, [&] { screen.Key(XK_z); });
  for (int k = 2; k <= pages; ++k) {
    const std::string wanted = shows(k);
    run.pageDownMs.push_back(TimeUntilShown(
        screen, [&](const std::string& title) { return title.find(wanted) != std::string::npos; },
        wanted.c_str(), &image, [&] { screen.Key(XK_Next); }));
  }
  run.peakMb = StatusMb(pid, "VmHWM");
  Stop(pid);
  screen.Settle();
  return run;
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t at = static_cast<std::size_t>(p * (values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

int Main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s VELD BARE_DECODE [ROUNDS]\n", argv[0]);
    return 2;
  }
  const std::string veld = ProgramPath(argv[1]), bare = ProgramPath(argv[2]);
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
  const int sizes[2] = {40, 200};
  std::map<int, std::string> folders;
  for (int n : sizes) folders[n] = JobFolder(n);
  Screen screen;

  std::map<int, std::vector<double>> openMs, peakMb, pageDownMs;
  std::vector<double> bareAllMs;
  for (int round = 0; round < rounds; ++round) {
    std::fprintf(stderr, "round %d of %d\n", round + 1, rounds);
    // The floor of the 200 pages, then the jobs, in turn about.
    std::string files;
    for (int k = 1; k <= 200; ++k) files += " '" + folders[200] + "/" + PageName(k) + "'";
    const auto floor = [&] { bareAllMs.push_back(Sum(Output(bare + files))); };
    if (round % 2 == 0) floor();
    for (int n : sizes) {
      JobFolder(n);  // what the last round autosaved or locked goes
      const JobRun run = RunJob(screen, veld, folders[n], n);
      openMs[n].push_back(run.openMs);
      peakMb[n].push_back(run.peakMb);
      pageDownMs[n].insert(pageDownMs[n].end(), run.pageDownMs.begin(), run.pageDownMs.end());
    }
    if (round % 2 == 1) floor();
  }

  std::printf("{\n  \"rounds\": %d,\n", rounds);
  std::printf("  \"bare_decode_200_ms\": %s,\n", List(bareAllMs).c_str());
  for (int n : sizes) {
    std::printf("  \"open_%d_ms\": %s,\n  \"peak_%d_mb\": %s,\n", n, List(openMs[n]).c_str(), n,
                List(peakMb[n]).c_str());
    std::printf("  \"pagedown_%d_p50_ms\": %.2f,\n  \"pagedown_%d_p95_ms\": %.2f,\n"
                "  \"pagedown_%d_max_ms\": %.2f,\n",
                n, Percentile(pageDownMs[n], 0.5), n, Percentile(pageDownMs[n], 0.95), n,
                Percentile(pageDownMs[n], 1.0));
  }
  std::printf("  \"load_average\": \"%s\"\n}\n", LoadAverages().c_str());
  return 0;
}

}  // namespace
}  // namespace veld::bench

int main(int argc, char** argv) {
  return veld::bench::RunDrivingBenchmark("veld_job_end_to_end", veld::bench::Main, argc, argv);
}
