// Autosave played on a clock of the test's own: when it writes, what it
// leaves to the user, what it tells and how often, and that a write killed
// half way leaves a whole file.
#include "commands/autosave.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "commands/open_job.h"
#include "support/child_process.h"
#include "support/job_files.h"
#include "support/temp_dir.h"

namespace veld {
namespace {

using std::chrono::milliseconds;
using testing::ReadBytes;
using testing::TempDir;

Autosaver::Clock::time_point At(int ms) { return Autosaver::Clock::time_point(milliseconds(ms)); }

void Mark(Document& document, int page) {
  const int x = static_cast<int>(document.page(page).regions.size());
  document.AddRegion(page, Region{"paragraph", "", {{x, 2}, {x + 5, 2}, {x + 5, 8}, {x, 8}}});
}

// Polls as the user interface does, every kPollEvery, from `*clock` (in ms)
// up to `until`; all that the polls did, in one.
AutosavePass PollUntil(Autosaver& saver, int* clock, int until) {
  AutosavePass all;
  for (; *clock <= until; *clock += static_cast<int>(kPollEvery.count())) {
    AutosavePass pass = saver.Poll(At(*clock));
    all.written.insert(all.written.end(), pass.written.begin(), pass.written.end());
    all.notices.insert(all.notices.end(), pass.notices.begin(), pass.notices.end());
  }
  return all;
}

// The job of the folder `dir`, opened.
void OpenFolder(Document& document, const std::string& dir) {
  const JobListing listing = ListJobPages(dir);
  ASSERT_TRUE(listing.status.ok()) << listing.status.reason();
  OpenJob(document, listing.pages);
}

// Changes made at the given moments (ms), between the polls: each is on
// disk within two seconds, in as few writes as the bursts allow.
TEST(Autosaver, WritesEachChangeWithinTwoSecondsAndABurstOnce) {
  const struct {
    const char* what;
    std::vector<int> changes;
    std::size_t mostWrites;
  } cases[] = {
      {"one change", {10}, 1},
      {"a burst", {10, 60, 110, 170, 230, 420, 600}, 1},
      {"a stream that never pauses", [] {
         std::vector<int> every;
         for (int t = 10; t < 6000; t += 300) every.push_back(t);
         return every;
       }(), 5},
  };
  for (const auto& c : cases) {
    TempDir dir;
    testing::WriteSmallPage(dir, "p1.jpg");
    Document document;
    OpenFolder(document, dir.path());
    Autosaver saver(document);
    std::vector<int> writes;  // when
    std::size_t next = 0;
    const int poll = static_cast<int>(kPollEvery.count());
    for (int t = 0; t < c.changes.back() + 3000; ++t) {
      if (next < c.changes.size() && c.changes[next] == t) {
        Mark(document, 0);
        ++next;
      }
      if (t % poll == 0 && !saver.Poll(At(t)).written.empty()) writes.push_back(t);
    }
    EXPECT_FALSE(document.changed(0)) << c.what;
    EXPECT_LE(writes.size(), c.mostWrites) << c.what;
    for (int change : c.changes) {
      const auto after = std::lower_bound(writes.begin(), writes.end(), change);
      ASSERT_NE(after, writes.end()) << c.what << ": the change at " << change;
      EXPECT_LE(*after - change, 2000) << c.what << ": the change at " << change;
    }
    const ReadOutcome read = ReadAnnotationXml(dir.File("p1.xml"));
    EXPECT_EQ(read.annotation.regions.size(), c.changes.size()) << c.what;
  }
}

// A change taken back before it was written leaves nothing to write: the
// page is as saved, and its file is not written again.
TEST(Autosaver, AChangeUndoneToTheSavedStateWritesNothing) {
  TempDir dir;
  testing::WriteSmallPage(dir, "p1.jpg");
  testing::WriteOwnFile(dir, "p1.xml", "p1.jpg", 2);
  const std::string before = ReadBytes(dir.File("p1.xml"));
  Document document;
  OpenFolder(document, dir.path());
  Autosaver saver(document);
  int clock = 0;
  Mark(document, 0);
  document.EraseRegion(0, 0);
  PollUntil(saver, &clock, 100);
  ASSERT_TRUE(document.Undo());
  ASSERT_TRUE(document.Undo());
  EXPECT_TRUE(PollUntil(saver, &clock, 5000).written.empty());
  struct stat info;
  ASSERT_EQ(stat(dir.File("p1.xml").c_str(), &info), 0);
  EXPECT_EQ(ReadBytes(dir.File("p1.xml")), before);

  // Written, changed and undone again: that write stands.
  Mark(document, 0);
  EXPECT_EQ(PollUntil(saver, &clock, 7000).written, std::vector<int>{0});
  const std::string saved = ReadBytes(dir.File("p1.xml"));
  Mark(document, 0);
  document.Undo();
  EXPECT_TRUE(PollUntil(saver, &clock, 12000).written.empty());
  EXPECT_EQ(ReadBytes(dir.File("p1.xml")), saved);
}

// A page whose write fails is told of once for each reason, however long it
// goes on failing; the work stays in the document, is tried again, and a
// write that succeeds clears it.
TEST(Autosaver, AFailedWriteIsToldOnceAndTheWorkKept) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("job"));
  testing::WriteSmallPage(dir, "job/p1.jpg");
  testing::WriteSmallPage(dir, "job/p2.jpg");
  const std::string file = testing::WriteOwnFile(dir, "job/p1.xml", "p1.jpg", 1);
  Document document;
  OpenFolder(document, dir.File("job"));
  Autosaver saver(document);
  int clock = 0;
  const auto failures = [](const AutosavePass& pass) {
    std::vector<std::string> reasons;
    for (const AutosaveNotice& n : pass.notices) {
      EXPECT_EQ(n.kind, AutosaveNotice::Kind::kWriteFailed) << n.reason;
      EXPECT_EQ(n.page, 0);
      reasons.push_back(n.reason);
    }
    return reasons;
  };

  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  const std::string old = ReadBytes(file);
  Mark(document, 0);
  Mark(document, 1);
  AutosavePass pass = PollUntil(saver, &clock, 2000);
  EXPECT_EQ(pass.written, std::vector<int>{1}) << "the other page is written";
  EXPECT_EQ(failures(pass), std::vector<std::string>{"the file is read-only"});
  // Changes and retries with the same outcome tell nothing new.
  for (int i = 0; i < 5; ++i) {
    Mark(document, 0);
    EXPECT_TRUE(failures(PollUntil(saver, &clock, clock + 3000)).empty());
  }
  EXPECT_EQ(ReadBytes(file), old);
  EXPECT_TRUE(document.changed(0)) << "the work stays in the document";
  ASSERT_EQ(saver.Pending().size(), 1u);

  // Another reason is news: the folder is gone (a disk unmounted).
  ASSERT_EQ(chmod(file.c_str(), 0644), 0);
  std::filesystem::rename(dir.File("job"), dir.File("away"));
  const std::vector<std::string> other = failures(PollUntil(saver, &clock, clock + 6000));
  ASSERT_EQ(other.size(), 1u);
  EXPECT_NE(other[0].find("No such file or directory"), std::string::npos) << other[0];

  // The retry that succeeds needs no new change, and clears the page.
  std::filesystem::rename(dir.File("away"), dir.File("job"));
  pass = PollUntil(saver, &clock, clock + 6000);
  EXPECT_EQ(pass.written, std::vector<int>{0});
  EXPECT_TRUE(pass.notices.empty());
  EXPECT_TRUE(saver.Pending().empty());
  EXPECT_EQ(ReadAnnotationXml(file).annotation.regions.size(), 7u);

  // Failing again after that is news again.
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  Mark(document, 0);
  EXPECT_EQ(failures(PollUntil(saver, &clock, clock + 2000)),
            std::vector<std::string>{"the file is read-only"});
}

// The pages the autosaver leaves to the user: each waits for a save that
// asks, is told of once, and its file is left exactly as it is. Before
// another program touched them, the pages are written as often as they
// change: the autosaver's own writes are no change on disk.
TEST(Autosaver, LeavesToTheUserWhatASaveMustAskAbout) {
  TempDir dir;
  for (const char* image : {"own.jpg", "page.jpg", "new.jpg", "alto.jpg", "poly.jpg"}) {
    testing::WriteSmallPage(dir, image);
  }
  testing::WriteOwnFile(dir, "own.xml", "own.jpg", 1);
  dir.WriteBytes("page.xml", testing::PageFileOf("page.jpg"));
  dir.WriteBytes("alto.xml", "<alto><Layout/></alto>\n");
  dir.WriteBytes("poly.xml", "<annotation><filename>poly.jpg</filename></annotation>\n");
  Document document;
  OpenFolder(document, dir.path());
  const struct {
    const char* image;
    bool writtenFirst;
    const char* otherProgramWrites;  // "" for nothing
    SaveQuestion question;
    const char* reason;
  } cases[] = {
      {"alto.jpg", false, "", SaveQuestion::kNone,
       "its file could not be read when it was opened"},
      {"new.jpg", true, "<alto/>", SaveQuestion::kReplacesForeignFile,
       "its file is not an annotation file in this tool's format"},
      {"own.jpg", true, "", SaveQuestion::kOverwritesChangedSource,
       "its file has changed on disk since it was read"},
      {"page.jpg", true, "", SaveQuestion::kOverwritesChangedSource,
       "its file has changed on disk since it was read"},
      {"poly.jpg", false, "", SaveQuestion::kNone, "the tool does not write polygon files"},
  };
  Autosaver saver(document);
  int clock = 0;
  for (const auto& c : cases) {
    const int page = document.FindPageNamed(c.image);
    ASSERT_GE(page, 0) << c.image;
    const std::string file = document.page(page).file.path;
    if (c.writtenFirst) {
      for (int twice = 0; twice < 2; ++twice) {
        Mark(document, page);
        const AutosavePass pass = PollUntil(saver, &clock, clock + 2000);
        EXPECT_EQ(pass.written, std::vector<int>{page}) << c.image;
        EXPECT_TRUE(pass.notices.empty()) << c.image << ": " << pass.notices[0].reason;
      }
      // Another program writes the file: what it wrote must not be lost.
      std::string theirs = c.otherProgramWrites;
      if (theirs.empty()) theirs = ReadBytes(file) + "\n";
      dir.WriteBytes(std::filesystem::path(file).filename().string(), theirs);
    }
    const std::string kept = ReadBytes(file);
    Mark(document, page);
    AutosavePass pass = PollUntil(saver, &clock, clock + 2000);
    EXPECT_TRUE(pass.written.empty()) << c.image;
    ASSERT_EQ(pass.notices.size(), 1u) << c.image;
    const AutosaveNotice& notice = pass.notices[0];
    EXPECT_EQ(notice.kind, AutosaveNotice::Kind::kNeedsAnswer) << c.image;
    EXPECT_EQ(notice.page, page);
    EXPECT_EQ(notice.path, file);
    EXPECT_EQ(notice.question, c.question) << c.image;
    EXPECT_EQ(notice.reason, c.reason) << c.image;
    Mark(document, page);
    pass = PollUntil(saver, &clock, clock + 2000);
    EXPECT_TRUE(pass.notices.empty()) << c.image << ": told once";
    EXPECT_EQ(ReadBytes(file), kept) << c.image;
  }
  EXPECT_EQ(saver.Pending().size(), std::size(cases));
}

TEST(Autosaver, TurnedOffWritesNothingAndTurnedOnWritesWhatChanged) {
  TempDir dir;
  testing::WriteSmallPage(dir, "p1.jpg");
  Document document;
  OpenFolder(document, dir.path());
  Autosaver saver(document);
  saver.SetEnabled(false);
  int clock = 0;
  Mark(document, 0);
  EXPECT_TRUE(PollUntil(saver, &clock, 10000).written.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.File("p1.xml")));
  saver.SetEnabled(true);
  EXPECT_EQ(PollUntil(saver, &clock, clock + 2000).written, std::vector<int>{0});
}

// The end of the work: a change of a moment ago is written at once, however
// recent, and the next poll has nothing left to write; off, nothing is.
TEST(Autosaver, AFlushWritesAtOnceWhatAPollWouldWriteLater) {
  for (const bool on : {true, false}) {
    TempDir dir;
    testing::WriteSmallPage(dir, "p1.jpg");
    Document document;
    OpenFolder(document, dir.path());
    Autosaver saver(document);
    saver.SetEnabled(on);
    Mark(document, 0);
    EXPECT_TRUE(saver.Poll(At(0)).written.empty()) << "a poll waits for quiet";
    EXPECT_EQ(saver.Flush(At(10)).written, on ? std::vector<int>{0} : std::vector<int>{}) << on;
    EXPECT_EQ(std::filesystem::exists(dir.File("p1.xml")), on);
    EXPECT_EQ(document.changed(0), !on);
    EXPECT_TRUE(saver.Poll(At(5000)).written.empty()) << on;
  }
}

// An autosave of a large page killed with SIGKILL at moments spread over
// one write: the file holds the old bytes or the new ones, never a part.
TEST(Autosaver, AWriteKilledHalfWayLeavesTheOldFileOrTheNew) {
  TempDir dir;
  testing::WriteSmallPage(dir, "p1.jpg");
  const std::string file = testing::WriteOwnFile(dir, "p1.xml", "p1.jpg", 3);
  const std::string old = ReadBytes(file);
  Document document;
  OpenFolder(document, dir.path());
  for (int i = 0; i < 25000; ++i) Mark(document, 0);
  Autosaver saver(document);
  saver.Poll(At(0));  // the change is seen; the write is due from At(2000)

  // One write, timed, to learn its duration and its bytes.
  std::string fresh;
  std::chrono::steady_clock::duration oneWrite;
  {
    Document copy = document;
    Autosaver once(copy);
    once.Poll(At(0));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(once.Poll(At(2000)).written, std::vector<int>{0});
    oneWrite = std::chrono::steady_clock::now() - start;
    fresh = ReadBytes(file);
    ASSERT_NE(fresh, old);
  }
  constexpr int kKills = 6;
  for (int kill = 0; kill < kKills; ++kill) {
    dir.WriteBytes("p1.xml", old);  // what the document read
    int started[2];
    ASSERT_EQ(pipe(started), 0);
    const pid_t child = testing::StartChild([&] { saver.Poll(At(2000)); }, started[1]);
    ASSERT_GT(child, 0);
    close(started[1]);
    char byte;
    ASSERT_EQ(read(started[0], &byte, 1), 1);
    close(started[0]);
    std::this_thread::sleep_for(oneWrite * 5 / 4 * kill / (kKills - 1));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string bytes = ReadBytes(file);
    EXPECT_TRUE(bytes == old || bytes == fresh)
        << "kill " << kill << ": the file holds " << bytes.size() << " bytes";
  }
  // Not killed, the same write goes through.
  dir.WriteBytes("p1.xml", old);
  const testing::ChildEnd end = testing::RunInChild([&] {
    return std::to_string(saver.Poll(At(2000)).written.size());
  });
  EXPECT_EQ(end.report, "1");
  EXPECT_EQ(ReadBytes(file), fresh);
}

}  // namespace
}  // namespace veld

namespace veld {
namespace {

// Written on the autosaver's own thread: the page goes on changing during
// the write, and what changed meanwhile is written in the next round, never
// marked saved by the round before.
TEST(Autosaver, InTheBackgroundKeepsWhatChangedDuringTheWriteForTheNextRound) {
  TempDir dir;
  testing::WriteSmallPage(dir, "p1.jpg");
  Document document;
  OpenFolder(document, dir.path());
  Autosaver saver(document, AutosaveTiming(), Autosaver::Writing::kInBackground);
  Mark(document, 0);
  int clock = 0;
  AutosavePass started = PollUntil(saver, &clock, 1250);
  // Started by a poll; whether it is taken in yet depends on the thread.
  Mark(document, 0);  // during the write, or after it: either way not in it
  AutosavePass taken = saver.FinishWriting(At(clock));
  started.written.insert(started.written.end(), taken.written.begin(), taken.written.end());
  EXPECT_EQ(started.written, std::vector<int>{0});
  EXPECT_TRUE(document.changed(0)) << "the second region is not on disk yet";
  EXPECT_EQ(ReadAnnotationXml(dir.File("p1.xml")).annotation.regions.size(), 1u);

  PollUntil(saver, &clock, clock + 2000);
  saver.FinishWriting(At(clock));
  EXPECT_FALSE(document.changed(0));
  EXPECT_EQ(ReadAnnotationXml(dir.File("p1.xml")).annotation.regions.size(), 2u);
}

}  // namespace
}  // namespace veld
