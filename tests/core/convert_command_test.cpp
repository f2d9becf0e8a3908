// The work of a `veld convert` batch: how often it reads its output folder.
// What it writes and refuses is checked through the real binary
// (tests/convert/).
#include "commands/convert_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/annotation_writer.h"
#include "support/printed_command.h"
#include "support/temp_dir.h"

namespace veld {
namespace {

using testing::NamesIn;
using testing::TempDir;

// What a run printed.
using testing::Printed;

Printed Convert(const std::vector<std::string>& args) { return testing::RunPrinting(RunConvert, args); }

std::string OwnFile(int number) {
  return "<annotation><imageName>page" + std::to_string(number) +
         ".jpg</imageName><imageWidth>100</imageWidth><imageHeight>50</imageHeight>"
         "<textRegion><regionID>0</regionID><regionType>paragraph</regionType>"
         "<regionCoordinate>1,1,20,1,20,20,1,20</regionCoordinate></textRegion></annotation>";
}

void MakeOld(const std::string& path) {
  struct timespec times[2];
  clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= (kStaleTemporaryMinutes + 1) * 60;
  times[1] = times[0];
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A batch reads its output folder for the leftovers of dead saves once, not
// once per file written: its work grows with the number of its files alone.
// It still removes a stale leftover there, and keeps a fresh one, which may
// be a save in progress.
TEST(RunConvert, ReadsItsOutputFolderForLeftoversOnceAWholeRun) {
  constexpr int kFiles = 60;
  TempDir inputs;
  std::vector<std::string> files;
  for (int i = 0; i < kFiles; ++i) {
    files.push_back(inputs.WriteBytes("page" + std::to_string(i) + ".xml", OwnFile(i)));
  }
  for (const char* to : {"veld", "page", "coco"}) {
    TempDir out;
    const std::string stale = out.WriteBytes(".veld-save-Stale1", "left by a dead save");
    MakeOld(stale);
    out.WriteBytes(".veld-save-Fresh1", "being written");
    std::vector<std::string> args = {"--to", to, "--output",
                                     std::string(to) == "coco" ? out.File("set.json") : out.path()};
    args.insert(args.end(), files.begin(), files.end());

    const long long before = StaleTemporaryScans();
    const Printed printed = Convert(args);
    EXPECT_EQ(StaleTemporaryScans() - before, 1) << to;

    EXPECT_EQ(printed.exit, 0) << to << ": " << printed.err;
    const std::set<std::string> names = NamesIn(out.path());
    EXPECT_EQ(names.count(".veld-save-Stale1"), 0u) << to;
    EXPECT_EQ(names.count(".veld-save-Fresh1"), 1u) << to;
    EXPECT_EQ(names.size(), std::string(to) == "coco" ? 2u : kFiles + 1u) << to;
  }
}

}  // namespace
}  // namespace veld
