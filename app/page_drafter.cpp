/*
 * Runs one batch of page drafts on a worker thread and posts its results back to the drafter's
 * thread. Start hands the worker its own pages, examples and callbacks; the worker opens the
 * engine, fits a style, then drafts page by page. stop_ ends the worker early, while batch_
 * filters out calls already queued.
 */
#include "app/page_drafter.h"

#include <QMetaObject>

#include "drafting/draft_page.h"
#include "drafting/draft_style_fit.h"
#include "drafting/layout_engine.h"

namespace veld {

PageDrafter::~PageDrafter() {
  Cancel();
  Join();
}

void PageDrafter::Join() {
  if (worker_.joinable()) worker_.join();
}

// Does not wait for the worker. The new batch number makes queued calls stale, and stop_ is seen
// at the worker's next check.
bool PageDrafter::Cancel() {
  if (!busy_) return false;
  busy_ = false;
  stop_ = true;
  ++batch_;
  return true;
}

bool PageDrafter::Start(std::vector<Page> pages, std::vector<Page> examples, Calls calls) {
  if (busy_) return false;
  // A cancelled batch's worker ends after its page at most.
  Join();
  // Cleared only after Join, or a cancelled worker could miss the stop and carry on. Join also has
  // to precede the assignment to worker_, since assigning over a joinable std::thread terminates
  // the program.
  stop_ = false;
  busy_ = true;
  const unsigned batch = ++batch_;
  // Each call is posted to this object's thread and made there only while
  // its batch is the current one.
  const auto post = [this, batch](std::function<void()> call) {
    QMetaObject::invokeMethod(
        this,
        [this, batch, call = std::move(call)] {
          if (batch_ == batch && busy_) call();
        },
        Qt::QueuedConnection);
  };
  worker_ = std::thread([this, post, pages = std::move(pages), examples = std::move(examples),
                         calls = std::move(calls)] {
    std::unique_ptr<LayoutEngine> engine;
    const Status opened = LayoutEngine::Open(DefaultDraftLanguage(), &engine);
    DraftStyle style;
    if (opened.ok() && !examples.empty()) {
      std::vector<DraftExample> fitted;
      for (const Page& example : examples) {
        if (stop_) return;
        DraftExample learnt;
        learnt.truth = example.regions;
        PagePixels whole;
        // An example that cannot be decoded or analysed is left out, and the style is fitted to
        // the rest.
        if (GetPagePixels(pixels_, example.image, ImageScale::kWhole, &whole).ok() &&
            engine->Analyse(*whole.pixels, &learnt.layout).ok()) {
          fitted.push_back(std::move(learnt));
        }
      }
      style = FitDraftStyle(fitted);
    }
    const int count = static_cast<int>(pages.size());
    for (int i = 0; i < count && !stop_; ++i) {
      const int page = pages[i].page;
      post([calls, i, count, page] { calls.starting(i, count, page); });
      Result result;
      result.page = page;
      // The page whole, as the regions are in its own pixels.
      PagePixels whole;
      // If the engine did not open, each page still gets a result, carrying that error.
      result.status = opened;
      if (result.status.ok()) {
        result.status = GetPagePixels(pixels_, pages[i].image, ImageScale::kWhole, &whole);
      }
      if (result.status.ok()) {
        result.status = DraftImage(*engine, *whole.pixels, style, &result.regions);
      }
      if (stop_) return;
      post([calls, result] { calls.drafted(result); });
    }
    post([this, calls] {
      // Runs on the drafter's thread, as the other uses of busy_ do, so a plain bool is enough. It
      // is cleared first so that finished() may start another batch.
      busy_ = false;
      calls.finished();
    });
  });
  return true;
}

}  // namespace veld
