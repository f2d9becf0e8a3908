/*
 * Finds unsaved changes by comparing the document's revision with the last one seen, and writes
 * the changed pages once a timer falls due. Poll and Flush first take in a write under way, then
 * may start a round in Write, which sorts the planned pages into saves and notices. The saves run
 * at once or through std::async, and either way end in Finish, which marks pages, clears stale
 * notices and resets the timers. saves_, unwritten_ and roundRevision_ belong to one round, so
 * Write must not start while inFlight_ is valid.
 */
#include "commands/autosave.h"

#include <chrono>
#include <exception>
#include <iterator>
#include <set>
#include <utility>

namespace veld {

namespace {

std::string WhyAsked(const Page& page) {
  if (page.fileNotRead) return "its file could not be read when it was opened";
  if (page.file.empty()) return "it has no annotation file yet";
  return "the tool does not write " + page.file.format + " files";
}

std::string WhyAsked(SaveQuestion question) {
  switch (question) {
    case SaveQuestion::kOverwritesChangedSource:
      return "its file has changed on disk since it was read";
    case SaveQuestion::kReplacesForeignFile:
      return "its file is not an annotation file in this tool's format";
    case SaveQuestion::kReplacesOtherFile:
      return "its file is not the one its regions were read from";
    case SaveQuestion::kNone:
      break;
  }
  return "";
}

// The page is not compared, because Tell passes two notices of the same page.
bool SameNews(const AutosaveNotice& a, const AutosaveNotice& b) {
  return a.kind == b.kind && a.path == b.path && a.reason == b.reason && a.question == b.question;
}

}  // namespace

Autosaver::Autosaver(Document& document, AutosaveTiming timing, Writing writing)
    : document_(document), timing_(timing), writingOn_(writing) {}

Autosaver::~Autosaver() {
  // wait() and not get(), which would rethrow an exception from the writing thread inside the
  // destructor.
  if (inFlight_.valid()) inFlight_.wait();
}

void Autosaver::SetEnabled(bool on) {
  if (on && !enabled_) seenRevision_.reset();
  if (!on) {
    firstUnwritten_.reset();
    retryAt_.reset();
  }
  enabled_ = on;
}

AutosavePass Autosaver::Poll(Clock::time_point now) {
  AutosavePass pass;
  // Done even when switched off, so that a write begun earlier still gets its pages marked.
  TakeIn(now, &pass, false);
  if (!enabled_) return pass;
  // An empty seenRevision_ differs from every revision, so the first Poll counts as a change.
  if (seenRevision_ != document_.revision()) {
    seenRevision_ = document_.revision();
    lastChange_ = now;
    if (!firstUnwritten_) firstUnwritten_ = now;
  }
  // With the default timing, a lone change seen at 0 ms is due at 500; changes seen every 250 ms
  // never meet the quiet time and are due at 1250, counted from the first.
  const bool due = (firstUnwritten_ && (now - lastChange_ >= timing_.quiet ||
                                        now - *firstUnwritten_ >= timing_.longest)) ||
                   (retryAt_ && now >= *retryAt_);
  // While a write is under way the timers stay set, so a later Poll starts the one held back.
  if (due && !inFlight_.valid()) Write(now, &pass, writingOn_ == Writing::kInPoll);
  return pass;
}

AutosavePass Autosaver::Flush(Clock::time_point now) {
  AutosavePass pass = FinishWriting(now);
  if (!enabled_) return pass;
  seenRevision_ = document_.revision();
  lastChange_ = now;
  Write(now, &pass, true);
  return pass;
}

AutosavePass Autosaver::FinishWriting(Clock::time_point now) {
  AutosavePass pass;
  TakeIn(now, &pass, true);
  return pass;
}

void Autosaver::Write(Clock::time_point now, AutosavePass* pass, bool inPoll) {
  saves_.clear();
  unwritten_.clear();
  for (const SaveInPlace& step : PlanSaveInPlace(document_)) {
    const Page& page = document_.page(step.page);
    AutosaveNotice notice;
    notice.page = step.page;
    notice.path = step.path;
    notice.kind = AutosaveNotice::Kind::kNeedsAnswer;
    // step.format is read only in the other branch, where ask() is false.
    if (step.ask()) {
      notice.reason = WhyAsked(page);
    } else {
      notice.question = QuestionBeforeSaving(document_, step.page, step.path, *step.format);
      notice.reason = WhyAsked(notice.question);
    }
    if (notice.reason.empty()) {
      saves_.push_back(TakePageSave(document_, step.page, step.path, *step.format));
      continue;
    }
    unwritten_.insert(step.page);
    Tell(std::move(notice), pass);
  }
  roundRevision_ = document_.revision();
  const auto writeAll = [](std::vector<PageSave> saves) {
    std::vector<PageWritten> written;
    written.reserve(saves.size());
    for (const PageSave& save : saves) written.push_back(WritePageSave(save));
    return written;
  };
  // With nothing to save no thread is started, but Finish still has to clear old notices and
  // timers.
  if (inPoll || saves_.empty()) {
    Finish(now, saves_, writeAll(saves_), pass);
    return;
  }
  // The thread writes copies: what the document holds may change meanwhile.
  inFlight_ = std::async(std::launch::async, writeAll, saves_);
}

void Autosaver::TakeIn(Clock::time_point now, AutosavePass* pass, bool wait) {
  if (!inFlight_.valid()) return;
  if (!wait && inFlight_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  std::vector<PageWritten> written;
  try {
    // get() leaves inFlight_ invalid even when it throws, which lets the next round start.
    written = inFlight_.get();
  } catch (const std::exception& e) {
    // The thread ran out of memory or the like: every page of the round failed.
    written.assign(saves_.size(), PageWritten{Status::Error(e.what()), AnnotationFile()});
  }
  Finish(now, saves_, written, pass);
}

void Autosaver::Finish(Clock::time_point now, const std::vector<PageSave>& saves,
                       const std::vector<PageWritten>& written, AutosavePass* pass) {
  // Changes made while the files were written are not in them: they are
  // still to write, from when they were seen.
  const bool changedMeanwhile = document_.revision() != roundRevision_;
  bool failed = false;
  for (std::size_t i = 0; i < saves.size(); ++i) {
    const PageSave& save = saves[i];
    if (written[i].status.ok()) {
      // This changes the revision, so changedMeanwhile has to be worked out before the loop.
      MarkPageWritten(document_, save, written[i]);
      told_.erase(save.page);
      pass->written.push_back(save.page);
      continue;
    }
    AutosaveNotice notice;
    notice.page = save.page;
    notice.path = save.path;
    notice.kind = AutosaveNotice::Kind::kWriteFailed;
    notice.reason = written[i].status.reason();
    failed = true;
    // Keeps the page's entry in told_ through the sweep below.
    unwritten_.insert(save.page);
    Tell(std::move(notice), pass);
  }
  // A page that is no longer changed is on disk as it is: nothing to tell.
  for (auto it = told_.begin(); it != told_.end();) {
    it = unwritten_.count(it->first) != 0 ? std::next(it) : told_.erase(it);
  }
  // The saves changed the revision: what they did is no new change.
  seenRevision_ = document_.revision();
  retryAt_.reset();
  if (changedMeanwhile) {
    if (!firstUnwritten_) firstUnwritten_ = now;
    lastChange_ = now;
  } else {
    firstUnwritten_.reset();
  }
  // Without a further change this is the only timer left to start another round.
  if (failed) retryAt_ = now + timing_.retry;
  // Comes last because `saves` may refer to saves_ itself.
  saves_.clear();
}

void Autosaver::Tell(AutosaveNotice notice, AutosavePass* pass) {
  const auto it = told_.find(notice.page);
  if (it != told_.end() && SameNews(it->second, notice)) return;
  pass->notices.push_back(notice);
  told_[notice.page] = std::move(notice);
}

// Ordered by page number, as told_ is.
std::vector<AutosaveNotice> Autosaver::Pending() const {
  std::vector<AutosaveNotice> pending;
  for (const auto& [page, notice] : told_) pending.push_back(notice);
  return pending;
}

}  // namespace veld
