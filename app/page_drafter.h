// Drafts of pages on a worker thread, for the D keys: the window stays
// live while the layout engine works, and a cancelled batch leaves nothing
// behind.
#ifndef VELD_APP_PAGE_DRAFTER_H_
#define VELD_APP_PAGE_DRAFTER_H_

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include <QObject>

#include "model/records.h"
#include "model/decoded_page_cache.h"
#include "model/document.h"
#include "model/page_pixels.h"
#include "model/status.h"

namespace veld {

class PageDrafter : public QObject {
 public:
  // A page to draft, or a corrected page to learn from: its image (its
  // pixels decoded whole on the worker, through the cache, when the page
  // holds none) and, for an example, its regions.
  struct Page {
    int page = -1;
    PageImage image;
    std::vector<Region> regions;
  };
  struct Result {
    int page = -1;
    Status status;
    std::vector<Region> regions;  // in the page's pixels
  };
  // Called on the thread of the drafter (the Qt layer's), in order: before
  // each page (its place from 0 among `count`), with each page's result,
  // and once at the end of a batch not cancelled.
  struct Calls {
    std::function<void(int index, int count, int page)> starting;
    std::function<void(const Result&)> drafted;
    std::function<void()> finished;
  };

  // `pixels`: where the pages' pixels are decoded (thread-safe); it must
  // outlive the drafter.
  explicit PageDrafter(DecodedPageCache* pixels = nullptr, QObject* parent = nullptr)
      : QObject(parent), pixels_(pixels) {}
  ~PageDrafter() override;
  PageDrafter(const PageDrafter&) = delete;
  PageDrafter& operator=(const PageDrafter&) = delete;

  // Drafts `pages` one after the other on a thread of its own, in the style
  // fitted to `examples` (none: the default style). False, starting
  // nothing, while a batch is under way.
  bool Start(std::vector<Page> pages, std::vector<Page> examples, Calls calls);
  // Whether a batch is under way (started, not finished, not cancelled).
  bool Busy() const { return busy_; }
  // Ends the batch under way: no call of it comes any more, whatever the
  // worker still finishes. False when none was.
  bool Cancel();

 private:
  void Join();

  std::thread worker_;
  std::atomic<bool> stop_{false};
  // Each batch's number: a call of an older one that was already on its way
  // is dropped.
  std::atomic<unsigned> batch_{0};
  bool busy_ = false;
  DecodedPageCache* pixels_;
};

}  // namespace veld

#endif  // VELD_APP_PAGE_DRAFTER_H_
