// The review of a job against a reference (`veld --review REFERENCE OTHER`):
// the part of the main dialog that opens it and answers its keys. The
// review itself is ReviewSession (marking/review_session.h).
#include <cstdio>
#include <exception>
#include <map>
#include <utility>

#include <QDir>
#include <QFile>
#include <QMessageBox>

#include "app/cveld_dlg.h"
#include "commands/compare_inputs.h"
#include "marking/review_session.h"
#include "toolkit/screen_area.h"
#include "views/image_window.h"

namespace veld {

void CVELDDlg::OpenReview(const std::string& reference, const std::string& jobFolder) {
  OpenJobFolder(jobFolder);
  if (document_.empty()) return;
  const ReadSide side = ReadCompareSide(reference);
  for (const std::string& problem : side.problems) {
    std::fprintf(stderr, "veld: %s\n", problem.c_str());
  }
  if (!side.status.ok() || side.byImage.empty()) {
    const std::string reason =
        side.status.ok() ? "it holds no annotation file that could be read" : side.status.reason();
    QMessageBox::warning(this, windowTitle(),
                         tr("Cannot review against %1:\n%2.")
                             .arg(QDir::toNativeSeparators(QFile::decodeName(reference.c_str())),
                                  QString::fromStdString(reason)));
    return;
  }
  std::map<std::string, std::vector<Region>> regions;
  for (const auto& [name, file] : side.byImage) regions.emplace(name, file.annotation.regions);
  review_ = std::make_shared<ReviewSession>(std::move(regions));
  marker_.SetOverlay(review_.get());
  marker_.ShowRegions();
}

bool CVELDDlg::OnReviewKey(int key, Qt::KeyboardModifiers modifiers) {
  const bool control = (modifiers & Qt::ControlModifier) != 0;
  enum class Answer { kNone, kNext, kPrevious, kTake, kKeep };
  Answer answer = Answer::kNone;
  // The keys come as the image window's Qt key events (ImageWindowRequests),
  // never through HighGUI, whose plain window takes none of them: ] and [
  // as Key_BracketRight and Key_BracketLeft, Ctrl+Enter as Key_Return (on
  // the keypad Key_Enter) with Ctrl. ] and [ count whatever else is held:
  // on some layouts they need a level shift.
  if (!control && key == Qt::Key_BracketRight) answer = Answer::kNext;
  if (!control && key == Qt::Key_BracketLeft) answer = Answer::kPrevious;
  if (control && (key == Qt::Key_Return || key == Qt::Key_Enter)) answer = Answer::kTake;
  if (control && key == Qt::Key_Backspace) answer = Answer::kKeep;
  if (answer == Answer::kNone) return false;
  try {
    const PageView* view = marker_.pageView();
    const int shown = view != nullptr ? view->page() : -1;
    if (answer == Answer::kTake || answer == Answer::kKeep) {
      const bool done = answer == Answer::kTake ? review_->TakeReference(document_, shown)
                                                : review_->KeepOther(document_, shown);
      if (done) marker_.ShowRegions();
      return true;
    }
    const int page = review_->Move(document_, answer == Answer::kNext
                                                  ? ReviewSession::Step::kNext
                                                  : ReviewSession::Step::kPrevious);
    if (page < 0 || page == shown) {
      marker_.ShowRegions();
    } else if (shown < 0 && marker_.ShowSheetOf(page)) {
      // On the canvas of a job in sheets: the sheet that holds it, the
      // disagreement marked there as the one the review is at.
    } else {
      // The page of the disagreement, alone and whole.
      marker_.LeavePageView();
      marker_.EnterPageView(page, FreeScreenArea(QString::fromLatin1(kImageWindowName)));
    }
  } catch (const std::exception& e) {
    QMessageBox::critical(this, windowTitle(),
                          tr("The command failed: %1").arg(QString::fromLocal8Bit(e.what())));
  }
  return true;
}

}  // namespace veld
