#include "commands/autosave.h"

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

bool SameNews(const AutosaveNotice& a, const AutosaveNotice& b) {
  return a.kind == b.kind && a.path == b.path && a.reason == b.reason && a.question == b.question;
}

}  // namespace

Autosaver::Autosaver(Document& document, AutosaveTiming timing)
    : document_(document), timing_(timing) {}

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
  if (!enabled_) return pass;
  if (seenRevision_ != document_.revision()) {
    seenRevision_ = document_.revision();
    lastChange_ = now;
    if (!firstUnwritten_) firstUnwritten_ = now;
  }
  const bool due = (firstUnwritten_ && (now - lastChange_ >= timing_.quiet ||
                                        now - *firstUnwritten_ >= timing_.longest)) ||
                   (retryAt_ && now >= *retryAt_);
  if (due) Write(now, &pass);
  return pass;
}

AutosavePass Autosaver::Flush(Clock::time_point now) {
  AutosavePass pass;
  if (!enabled_) return pass;
  seenRevision_ = document_.revision();
  lastChange_ = now;
  Write(now, &pass);
  return pass;
}

void Autosaver::Write(Clock::time_point now, AutosavePass* pass) {
  bool failed = false;
  std::set<int> unwritten;
  for (const SaveInPlace& step : PlanSaveInPlace(document_)) {
    const Page& page = document_.page(step.page);
    AutosaveNotice notice;
    notice.page = step.page;
    notice.path = step.path;
    notice.kind = AutosaveNotice::Kind::kNeedsAnswer;
    if (step.ask()) {
      notice.reason = WhyAsked(page);
    } else {
      notice.question = QuestionBeforeSaving(document_, step.page, step.path, *step.format);
      notice.reason = WhyAsked(notice.question);
    }
    if (notice.reason.empty()) {
      const Status written = SavePage(document_, step.page, step.path, *step.format);
      if (written.ok()) {
        told_.erase(step.page);
        pass->written.push_back(step.page);
        continue;
      }
      notice.kind = AutosaveNotice::Kind::kWriteFailed;
      notice.reason = written.reason();
      failed = true;
    }
    unwritten.insert(step.page);
    Tell(std::move(notice), pass);
  }
  // A page that is no longer changed is on disk as it is: nothing to tell.
  for (auto it = told_.begin(); it != told_.end();) {
    it = unwritten.count(it->first) != 0 ? std::next(it) : told_.erase(it);
  }
  // The saves changed the revision: what they did is no new change.
  seenRevision_ = document_.revision();
  firstUnwritten_.reset();
  retryAt_.reset();
  if (failed) retryAt_ = now + timing_.retry;
}

void Autosaver::Tell(AutosaveNotice notice, AutosavePass* pass) {
  const auto it = told_.find(notice.page);
  if (it != told_.end() && SameNews(it->second, notice)) return;
  pass->notices.push_back(notice);
  told_[notice.page] = std::move(notice);
}

std::vector<AutosaveNotice> Autosaver::Pending() const {
  std::vector<AutosaveNotice> pending;
  for (const auto& [page, notice] : told_) pending.push_back(notice);
  return pending;
}

}  // namespace veld
