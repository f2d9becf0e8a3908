/*
 * Checks how a lock file in a folder keeps a second holder out, using real files and real
 * processes. Lock objects within one process show refusal, moving and release; prepared file
 * contents show when a leftover lock is taken over; forked processes then race for one stale lock.
 * Dead pids come from children that were forked and reaped beforehand.
 */
#include "commands/job_lock.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace veld {
namespace {

using testing::ReadBytes;
using testing::TempDir;

std::string HostName() {
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  return name;
}

TEST(JobLock, ASecondLockOfTheFolderIsRefusedUntilTheFirstIsReleased) {
  TempDir dir;
  const std::string lockFile = dir.File(kJobLockName);
  {
    JobLock first;
    ASSERT_TRUE(first.Take(dir.path()).ok());
    EXPECT_TRUE(first.held());
    EXPECT_EQ(first.path(), lockFile);
    // rfind with position 0 tests for a prefix, so the file may hold more lines after the host
    // line.
    EXPECT_EQ(ReadBytes(lockFile).rfind("pid " + std::to_string(getpid()) + "\nhost " +
                                            HostName() + "\n",
                                        0),
              0u)
        << ReadBytes(lockFile);

    JobLock second;
    // This is refused although the pid in the file is this very process: a lock belongs to one
    // object, not to the process.
    const Status refused = second.Take(dir.path());
    EXPECT_EQ(refused.kind(), Status::Kind::kRefused);
    EXPECT_EQ(refused.reason(),
              dir.path() + " is open in another veld (pid " + std::to_string(getpid()) + ")");
    EXPECT_FALSE(second.held());

    // Moved, the lock is still held, once.
    JobLock moved = std::move(first);
    EXPECT_TRUE(moved.held());
    EXPECT_FALSE(first.held());
  }
  EXPECT_FALSE(std::filesystem::exists(lockFile)) << "released on destruction";
  JobLock again;
  EXPECT_TRUE(again.Take(dir.path()).ok());
}

// What a lock file can hold when it is found, and whether it is taken over.
TEST(JobLock, AStaleLockIsTakenOverAndALiveOneIsNot) {
  // A pid that ran on this host and ran out.
  const pid_t gone = fork();
  // _exit skips the exit handlers and buffered output copied from the parent, so the test
  // program's own shutdown does not run in the child.
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  // The child must be reaped: until then it is a zombie whose pid still exists and could pass for
  // a running process.
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string self = std::to_string(getpid());
  const std::string host = HostName();
  // The same pid can go either way. The running one is refused without a boot line but taken over
  // with "boot old"; the ended one is taken over on this host but refused when the host line names
  // another. An empty file is refused, with no pid to report.
  const struct {
    const char* what;
    std::string content;
    bool takenOver;
    std::string reason;  // after "DIR is open in another veld"
  } cases[] = {
      {"its process ended", "pid " + std::to_string(gone) + "\nhost " + host + "\n", true, ""},
      {"made before the machine started", "pid " + self + "\nhost " + host + "\nboot old\n",
       true, ""},
      {"its process runs", "pid " + self + "\nhost " + host + "\n", false, " (pid " + self + ")"},
      {"another host", "pid " + std::to_string(gone) + "\nhost elsewhere.example\n", false,
       " (pid " + std::to_string(gone) + " on elsewhere.example)"},
      {"being written", "", false, ""},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.WriteBytes(kJobLockName, c.content);
    JobLock lock;
    const Status status = lock.Take(dir.path());
    EXPECT_EQ(status.ok(), c.takenOver) << c.what << ": " << status.reason();
    if (c.takenOver) {
      EXPECT_EQ(ReadBytes(dir.File(kJobLockName)).rfind("pid " + self + "\n", 0), 0u) << c.what;
    } else {
      EXPECT_EQ(status.reason(), dir.path() + " is open in another veld" + c.reason) << c.what;
      EXPECT_EQ(ReadBytes(dir.File(kJobLockName)), c.content) << c.what << ": left as it was";
    }
  }
}

// Processes that find one stale lock at the same moment: one takes it over,
// every other one is told who has it.
TEST(JobLock, OfManyTakingOverOneStaleLockAtOnceOneGetsIt) {
  TempDir dir;
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  dir.WriteBytes(kJobLockName, "pid " + std::to_string(gone) + "\nhost " + HostName() + "\n");
  int go[2], results[2], end[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(results), 0);
  ASSERT_EQ(pipe(end), 0);
  constexpr int kTakers = 8;
  std::vector<pid_t> takers;
  for (int i = 0; i < kTakers; ++i) {
    const pid_t child = fork();
    if (child == 0) {
      // A pipe reads as ended only when all copies of its write end are closed, so a taker that
      // kept go[1] or end[1] would block itself.
      close(go[1]);
      close(results[0]);
      close(end[1]);
      char byte;
      (void)read(go[0], &byte, 1);  // all start when the parent closes it
      JobLock lock;
      const char result = lock.Take(dir.path()).ok() ? 'y' : 'n';
      (void)write(results[1], &result, 1);
      (void)read(end[0], &byte, 1);  // held until every taker has tried
      // No destructors run here, so the child's copies of dir and lock do nothing as it leaves.
      _exit(0);
    }
    ASSERT_GT(child, 0);
    takers.push_back(child);
  }
  close(go[0]);
  close(results[1]);
  close(end[0]);
  close(go[1]);
  std::string got;
  char result;
  while (read(results[0], &result, 1) == 1) {
    got += result;
    // Stop by count: the waiting takers still hold results[1] open, so the pipe would not end
    // before they exit.
    if (got.size() == kTakers) break;
  }
  close(end[1]);
  for (const pid_t child : takers) waitpid(child, nullptr, 0);
  close(results[0]);
  EXPECT_EQ(got.size(), static_cast<std::size_t>(kTakers));
  EXPECT_EQ(std::count(got.begin(), got.end(), 'y'), 1) << got;
}

TEST(JobLock, AFolderWithoutRoomForTheLockSaysWhy) {
  TempDir dir;
  JobLock lock;
  const Status status = lock.Take(dir.File("none"));
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.reason().find("No such file or directory"), std::string::npos)
      << status.reason();
  EXPECT_FALSE(lock.held());
}

}  // namespace
}  // namespace veld
