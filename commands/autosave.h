// Autosave: every change to the document's pages is written to the pages'
// own files soon after it is made, the way a save in place writes them.
// The clock is the caller's: the autosaver has no thread and no timer, and
// the user interface calls Poll, so that a test can play any timing.
#ifndef VELD_COMMANDS_AUTOSAVE_H_
#define VELD_COMMANDS_AUTOSAVE_H_

#include <chrono>
#include <cstdint>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "commands/save_command.h"
#include "model/document.h"

namespace veld {

// When the autosaver writes. With Poll called at least every kPollEvery, a
// change is on disk within two seconds of being made: seen by the next
// poll, written by the first poll `longest` after the first change not yet
// written, at the latest.
struct AutosaveTiming {
  // Changes come in bursts (a box drawn, retyped, moved): written once the
  // document has been unchanged this long...
  std::chrono::milliseconds quiet{500};
  // ...but no later than this after the first change not yet written.
  std::chrono::milliseconds longest{1250};
  // A page whose write failed is tried again this long after.
  std::chrono::milliseconds retry{5000};
};

// How often the user interface polls, at the least.
inline constexpr std::chrono::milliseconds kPollEvery{250};

// Something about a page the user must learn: told once, until it changes.
struct AutosaveNotice {
  enum class Kind {
    // The write failed (`reason`: the system's reason, as SavePage gives
    // it); the work stays in the document and is tried again.
    kWriteFailed,
    // The page is not written until the user saves it (Ctrl+S) and answers:
    // `question` when the save must ask it (the file changed on disk since
    // it was read, or is of another kind), kNone when a file must be chosen
    // (the page has none, its format is not written, or its file could not
    // be read when the job was opened).
    kNeedsAnswer,
  };
  Kind kind = Kind::kWriteFailed;
  int page = -1;
  std::string path;    // the page's file
  std::string reason;  // a sentence fragment for the user
  SaveQuestion question = SaveQuestion::kNone;
};

// What one Poll did.
struct AutosavePass {
  std::vector<int> written;             // pages written, in page order
  std::vector<AutosaveNotice> notices;  // news only: each told once
};

class Autosaver {
 public:
  using Clock = std::chrono::steady_clock;

  // Where the files are written: on the caller's thread, within Poll; or on
  // a thread of the autosaver's own, so that a page of thousands of regions
  // does not hold up the user. Then a write that is due is started by a
  // Poll (what to write is taken from the document there) and its outcome
  // taken in by a later one (the pages marked saved, as of when they were
  // taken, and the notices told): AutosavePass::written lists a page in
  // the pass that took its write in. One write at a time; a write due while
  // one is under way waits for it.
  enum class Writing { kInPoll, kInBackground };

  // Watches `document`, which must outlive it. On from the start.
  explicit Autosaver(Document& document, AutosaveTiming timing = AutosaveTiming(),
                     Writing writing = Writing::kInPoll);
  // Waits for a write under way; what it did is not taken in.
  ~Autosaver();
  Autosaver(const Autosaver&) = delete;
  Autosaver& operator=(const Autosaver&) = delete;

  // Off, Poll writes nothing; turned on again, what changed meanwhile is
  // written as a new change would be.
  void SetEnabled(bool on);
  bool enabled() const { return enabled_; }

  // Notes a change of the document (its revision) at `now`, and when a
  // write is due, writes every page that changed since it was saved, each
  // to its file in its format through SavePage (whole or not at all), in
  // the order of PlanSaveInPlace. A page the save in place would ask for,
  // or whose save would ask a question first (QuestionBeforeSaving), is not
  // written but told of, as is a write that fails. A page's notice is told
  // again only when it says something else; a page written, or no longer
  // changed (its edits undone), is clear. Undoing back to what was saved
  // writes nothing: the page has not changed. `now` must not go back.
  AutosavePass Poll(Clock::time_point now);
  // Writes at once, as a due Poll writes, what has changed and is not yet
  // written, without waiting for the document to be quiet: for the end of
  // the work, so that leaving in the moment after a change loses nothing.
  // Waits for a write under way and takes it in first; writes on the
  // caller's thread. Nothing more when off.
  AutosavePass Flush(Clock::time_point now);
  // Waits for a write under way, if any, and takes it in: before another
  // command writes the same files (a save in place).
  AutosavePass FinishWriting(Clock::time_point now);
  // Whether a write is under way on the autosaver's thread.
  bool writing() const { return inFlight_.valid(); }

  // The notices in force: the pages that are not on disk, and why.
  std::vector<AutosaveNotice> Pending() const;

 private:
  void Write(Clock::time_point now, AutosavePass* pass, bool inPoll);
  // Takes in the write under way when it is done (or, with `wait`, once it
  // is).
  void TakeIn(Clock::time_point now, AutosavePass* pass, bool wait);
  // Tells what the writes did and ends the round of writing.
  void Finish(Clock::time_point now, const std::vector<PageSave>& saves,
              const std::vector<PageWritten>& written, AutosavePass* pass);
  void Tell(AutosaveNotice notice, AutosavePass* pass);

  Document& document_;
  AutosaveTiming timing_;
  bool enabled_ = true;
  std::optional<std::uint64_t> seenRevision_;  // none: look at the document anew
  std::optional<Clock::time_point> firstUnwritten_;  // the first change not written
  Clock::time_point lastChange_;
  std::optional<Clock::time_point> retryAt_;
  std::map<int, AutosaveNotice> told_;  // by page
  Writing writingOn_;
  // The round of writing under way: its saves (taken from the document),
  // the pages not written and told of, and the document's revision when it
  // began; the writes' outcome comes through inFlight_.
  std::vector<PageSave> saves_;
  std::set<int> unwritten_;
  std::uint64_t roundRevision_ = 0;
  std::future<std::vector<PageWritten>> inFlight_;
};

}  // namespace veld

#endif  // VELD_COMMANDS_AUTOSAVE_H_
