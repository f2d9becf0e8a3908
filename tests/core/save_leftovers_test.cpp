// What saves leave in the folder they write to: nothing, also when they die
// in the middle, and what a save that died left is cleared by a later one.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "formats/annotation_writer.h"
#include "support/child_process.h"
#include "support/sample_annotations.h"
#include "support/temp_dir.h"

namespace veld {
namespace {

using testing::ReadBytes;
using testing::TempDir;

using testing::NamesIn;

using testing::WithRegions;

// Sets the modification time of `path` (not of what a link points to)
// `minutes` into the past.
void AgeBy(const std::string& path, int minutes) {
  struct timespec times[2];
  clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= minutes * 60;
  times[1] = times[0];
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(WriteAnnotationXml, RemovesOnlyItsOwnStaleTemporaryFiles) {
  TempDir dir;
  TempDir elsewhere;
  const std::string outside = elsewhere.WriteBytes("outside.xml", "kept");
  const struct {
    const char* name;
    char kind;  // 'f' file, 'd' folder, 'l' link to a file elsewhere
    int age;    // minutes
    bool removed;
  } cases[] = {
      {".veld-save-Ab3dE9", 'f', kStaleTemporaryMinutes + 1, true},
      {".veld-save-000000", 'f', 60 * 24 * 30, true},
      {".veld-save-Ab3dE8", 'f', kStaleTemporaryMinutes - 1, false},  // maybe still being written
      {".veld-save-Ab3dE", 'f', 60, false},                           // five characters
      {".veld-save-Ab3dE9x", 'f', 60, false},                         // seven
      {".veld-save-Ab3d-9", 'f', 60, false},
      {".veld-save-Ab3dE9.xml", 'f', 60, false},
      {"veld-save-Ab3dE9", 'f', 60, false},
      {".veld-save-Folder", 'd', 60, false},
      {".veld-save-Linked", 'l', 60, false},
  };
  for (const auto& c : cases) {
    const std::string path = dir.File(c.name);
    if (c.kind == 'f') dir.WriteBytes(c.name, "partial");
    if (c.kind == 'd') std::filesystem::create_directory(path);
    if (c.kind == 'l') std::filesystem::create_symlink(outside, path);
    AgeBy(path, c.age);
  }
  // The target itself may carry such a name; it is replaced, not removed
  // (removed, it would come back with a new file's mode). Saved, it is fresh
  // again for the save after it.
  const std::string target = dir.WriteBytes(".veld-save-Target", "old");
  ASSERT_EQ(chmod(target.c_str(), 0600), 0);
  AgeBy(target, 60);

  ASSERT_TRUE(WriteAnnotationXml(WithRegions(2), target).ok());
  ASSERT_TRUE(WriteAnnotationXml(WithRegions(1), dir.File("page.xml")).ok());

  std::set<std::string> expected{"page.xml", ".veld-save-Target"};
  for (const auto& c : cases) {
    if (!c.removed) expected.insert(c.name);
  }
  EXPECT_EQ(NamesIn(dir.path()), expected);
  EXPECT_EQ(ReadBytes(outside), "kept");
  struct stat info;
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_NE(ReadBytes(target).find("<regionID>1</regionID>"), std::string::npos);
}

// Saves of a few megabytes, each killed with SIGKILL at another moment of it
// (from its start to past its end): the target is always whole, the old bytes
// or the new ones. Where the file system makes unnamed files, a save leaves
// nothing behind, except, if the kill fell between the two steps that put
// the finished file in place, that finished file under its hidden name.
// Without unnamed files a killed save leaves its partial file, which a later
// save removes once it is stale.
TEST(WriteAnnotationXml, SavesKilledAtAnyMomentLeaveTheTargetWholeAndNoPartialFile) {
  const XmlAnnotation big = WithRegions(25000);
  const XmlAnnotation small = WithRegions(3);
  std::string fresh;
  std::chrono::steady_clock::duration oneSave;
  {
    TempDir scratch;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(WriteAnnotationXml(big, scratch.File("page.xml")).ok());
    oneSave = std::chrono::steady_clock::now() - start;
    fresh = ReadBytes(scratch.File("page.xml"));
  }
  const struct {
    const char* what;
    bool unnamed;
  } modes[] = {{"unnamed temporary files", true}, {"named temporary files", false}};
  constexpr int kKills = 12;
  for (const auto& mode : modes) {
    TempDir dir;
    const std::string path = dir.File("page.xml");
    ASSERT_TRUE(WriteAnnotationXml(small, path).ok());
    const std::string old = ReadBytes(path);
    int partialLeftovers = 0;
    for (int kill = 0; kill < kKills; ++kill) {
      ASSERT_TRUE(WriteAnnotationXml(small, path).ok());
      int started[2];
      ASSERT_EQ(pipe(started), 0);
      const pid_t child = testing::StartChild(
          [&] {
            if (!mode.unnamed && !testing::RefuseUnnamedFiles()) _exit(3);
            WriteAnnotationXml(big, path);
          },
          started[1]);
      ASSERT_GT(child, 0);
      close(started[1]);
      char byte;
      ASSERT_EQ(read(started[0], &byte, 1), 1);
      close(started[0]);
      std::this_thread::sleep_for(oneSave * 5 / 4 * kill / (kKills - 1));
      ::kill(child, SIGKILL);
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "no system call filter here";

      const std::string bytes = ReadBytes(path);
      EXPECT_TRUE(bytes == old || bytes == fresh)
          << mode.what << ", kill " << kill << ": the target holds " << bytes.size() << " bytes";
      for (const std::string& name : NamesIn(dir.path())) {
        if (name == "page.xml") continue;
        EXPECT_EQ(name.rfind(".veld-save-", 0), 0u) << name;
        if (ReadBytes(dir.File(name)) != fresh) ++partialLeftovers;
        if (mode.unnamed) {
          EXPECT_EQ(ReadBytes(dir.File(name)), fresh) << mode.what << ": a partial file " << name;
        }
      }
    }
    // Whatever was left is cleared by the next save once it is stale.
    for (const std::string& name : NamesIn(dir.path())) {
      if (name != "page.xml") AgeBy(dir.File(name), kStaleTemporaryMinutes + 1);
    }
    ASSERT_TRUE(WriteAnnotationXml(small, path).ok());
    EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"page.xml"}) << mode.what;
    EXPECT_EQ(ReadBytes(path), old) << mode.what;
    RecordProperty(mode.unnamed ? "partial_leftovers_unnamed" : "partial_leftovers_named",
                   partialLeftovers);
  }
}

// Where the file system cannot make unnamed files, the save takes the named
// way, with the same result.
TEST(WriteAnnotationXml, WithoutUnnamedFilesSavesTheSameWay) {
  TempDir dir;
  const std::string existing = dir.WriteBytes("existing.xml", "old");
  ASSERT_EQ(chmod(existing.c_str(), 0640), 0);
  std::string expected;
  {
    TempDir scratch;
    ASSERT_TRUE(WriteAnnotationXml(WithRegions(4), scratch.File("page.xml")).ok());
    expected = ReadBytes(scratch.File("page.xml"));
  }
  const testing::ChildEnd end = testing::RunInChild([&] {
    if (!testing::RefuseUnnamedFiles()) return std::string("no filter");
    if (open(dir.path().c_str(), O_TMPFILE | O_WRONLY, 0600) >= 0 || errno != EOPNOTSUPP) {
      return std::string("unnamed files are still made");
    }
    umask(022);
    std::string report;
    for (const char* name : {"new.xml", "existing.xml"}) {
      const Status status = WriteAnnotationXml(WithRegions(4), dir.File(name));
      if (!status.ok()) report += std::string(name) + ": " + status.reason() + "\n";
    }
    return report;
  });
  ASSERT_TRUE(end.exited);
  ASSERT_NE(end.report, "no filter") << "cannot refuse unnamed files here";
  EXPECT_EQ(end.report, "");
  EXPECT_EQ(ReadBytes(dir.File("new.xml")), expected);
  EXPECT_EQ(ReadBytes(existing), expected);
  struct stat info;
  ASSERT_EQ(stat(dir.File("new.xml").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  ASSERT_EQ(stat(existing.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"existing.xml", "new.xml"}));
}

}  // namespace
}  // namespace veld
