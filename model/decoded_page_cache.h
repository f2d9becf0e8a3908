// The decoded pixels of page images, kept within a budget of bytes and
// decoded ahead of need on a thread of their own.
#ifndef VELD_MODEL_DECODED_PAGE_CACHE_H_
#define VELD_MODEL_DECODED_PAGE_CACHE_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include <opencv2/core.hpp>

#include "model/image_file.h"
#include "model/status.h"

namespace veld {

// Decodes the page image at `path` at `scale` into *image (8-bit BGR); the
// Status says why not. ReadImageFile by default. Called on the caller's
// thread for a Get and on the cache's worker thread for a Prefetch, so it
// must be safe to call from both (ReadImageFile is).
using PageDecoder =
    std::function<Status(const std::string& path, ImageScale scale, cv::Mat* image)>;

// What a cache has done since it was made, for tests and benchmarks.
struct DecodedPageCacheCounts {
  int decodes = 0;  // calls of the decoder, successful or not, on any thread
  int hits = 0;     // Gets answered from what was held
  int waits = 0;    // Gets that waited for a decode of the same key already under way
  int evictions = 0;
};

// Decoded page images keyed by (path, scale), the least recently used let go
// first once the pixels held pass a budget of bytes.
//
// Ownership: each decode is published once as a shared_ptr<const cv::Mat>
// and never written after; the cache and every caller that got it share it.
// Callers must not write into its pixels (cv::Mat's data pointer is not
// const): a picture drawn over a page is drawn into a copy, on the caller's
// thread, so no buffer is ever both decoded and drawn into.
//
// The budget counts the bytes of the pixels held (rows x columns x 3 for a
// BGR page), not the Mat headers or the maps. An entry whose pixels are still
// held outside the cache (its shared_ptr's use count is above the cache's
// own) is in use, as a page in view is, and is never let go; neither is the
// entry a Get has just returned. So the bytes held exceed the budget only by
// entries in use: a page larger than the whole budget is kept while it is
// shown and let go at the first Get, Prefetch or finished prefetch after it
// no longer is: after each of them the bytes held are at most the budget or
// the bytes of the entries in use then, whichever is larger. A finished prefetch counts as the most recently used entry, not as one
// in use: one that does not fit beside the entries in use does not stay.
//
// Thread safety: every member may be called from any thread at once (one
// mutex guards the maps and the queue; no decode runs under it), except that
// the destructor must not run while another thread is inside a member.
// Failures are not kept: a Get after a failed decode decodes again, since
// the file may have been put right in between.
class DecodedPageCache {
 public:
  // `budgetBytes`: the bytes of pixels the cache keeps when none is in use.
  // Starts the worker thread (a std::system_error from std::thread if the
  // system has none to give).
  explicit DecodedPageCache(std::size_t budgetBytes, PageDecoder decoder = nullptr);
  // Drops the prefetches not yet started, waits for the one under way (a
  // decode cannot be stopped half way), joins the worker and lets go of what
  // is held; pixels still shared by callers live on with them.
  ~DecodedPageCache();

  DecodedPageCache(const DecodedPageCache&) = delete;
  DecodedPageCache& operator=(const DecodedPageCache&) = delete;

  // The pixels of the page image at `path` decoded at `scale`: from what is
  // held (a hit, which makes it the most recently used), or after waiting for
  // the decode of the same key already under way (a prefetch or another
  // thread's Get), or decoded now on this thread. On success *pixels is set,
  // non-null and non-empty; on failure *pixels is untouched and the Status is
  // the decoder's (ReadImageFile's reason: missing, unreadable, malformed,
  // refused, no memory), or kNoMemory / kFailed when the decoder threw.
  Status Get(const std::string& path, ImageScale scale, std::shared_ptr<const cv::Mat>* pixels);

  // Asks for the page image at `path` at `scale` to be decoded on the worker
  // thread, after the prefetches asked before it, unless it is held, under
  // way or asked already. Returns at once. A failure is only seen by a Get
  // that waits for it; nothing of it is kept.
  void Prefetch(const std::string& path, ImageScale scale);

  // Holds `pixels`, decoded elsewhere (non-null, non-empty), as the decode of
  // `path` at `scale`, the most recently used, unless that decode is held or
  // under way already: the first decode of a page, made when it was opened,
  // is not made again for its first showing.
  void Keep(const std::string& path, ImageScale scale, std::shared_ptr<const cv::Mat> pixels);

  // Blocks until no prefetch is waiting or under way.
  void FinishPrefetches();

  // Whether the decode of `path` at `scale` is held now; leaves the order of
  // use alone.
  bool Holds(const std::string& path, ImageScale scale) const;
  // The bytes of pixels held now.
  std::size_t bytesHeld() const;
  std::size_t budgetBytes() const { return budgetBytes_; }
  DecodedPageCacheCounts counts() const;

 private:
  using Key = std::pair<std::string, ImageScale>;
  struct Entry {
    std::shared_ptr<const cv::Mat> pixels;
    std::size_t bytes = 0;
    std::list<Key>::iterator use;  // its place in uses_
  };
  // A decode under way; whoever waits for it reads its result once done.
  struct Decoding {
    bool done = false;
    Status status;
    std::shared_ptr<const cv::Mat> pixels;
  };

  // Runs the decoder outside the lock, turning what it throws into a Status.
  Status Decode(const Key& key, std::shared_ptr<const cv::Mat>* pixels);
  // With mutex_ held: publishes a finished decode of `key`, keeps it when it
  // succeeded and lets go of what the budget no longer has room for.
  void FinishDecoding(const Key& key, const std::shared_ptr<Decoding>& decoding, Status status,
                      std::shared_ptr<const cv::Mat> pixels);
  // With mutex_ held: lets go of the least recently used entries not in use
  // until the budget holds or only entries in use are left.
  void Trim();
  void RunWorker();

  const std::size_t budgetBytes_;
  const PageDecoder decoder_;

  mutable std::mutex mutex_;
  std::condition_variable decoded_;  // a decode finished, or the worker went idle
  std::condition_variable asked_;    // a prefetch was asked, or the cache is closing
  std::map<Key, Entry> entries_;
  std::list<Key> uses_;  // most recently used first
  std::map<Key, std::shared_ptr<Decoding>> decoding_;
  std::deque<Key> prefetches_;
  bool workerBusy_ = false;
  bool closing_ = false;
  std::size_t bytesHeld_ = 0;
  DecodedPageCacheCounts counts_;
  std::thread worker_;  // last: started when everything above is ready
};

}  // namespace veld

#endif  // VELD_MODEL_DECODED_PAGE_CACHE_H_
