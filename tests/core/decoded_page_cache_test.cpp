#include "model/decoded_page_cache.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "support/temp_dir.h"

namespace veld {
namespace {

using Pixels = std::shared_ptr<const cv::Mat>;

// Made-up pages for the cache to decode: each path a page of 100 x 100
// pixels unless given another size, each side divided by the scale. Counts
// every decode of each key; can hold the decodes of one path until released,
// so that a test can act while a decode is under way.
class FakePages {
 public:
  PageDecoder decoder() {
    return [this](const std::string& path, ImageScale scale, cv::Mat* image) {
      return Decode(path, scale, image);
    };
  }
  void SetSize(const std::string& path, cv::Size size) { sizes_[path] = size; }
  void Fail(const std::string& path, Status status) { failures_[path] = std::move(status); }
  // The bytes of the page at `path` decoded whole.
  std::size_t BytesOf(const std::string& path) const {
    const cv::Size size = SizeOf(path);
    return static_cast<std::size_t>(size.area()) * 3;
  }

  void HoldDecodesOf(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = path;
  }
  void WaitForHeldDecode() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return heldStarted_; });
  }
  void Release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
  }
  int DecodesOf(const std::string& path, ImageScale scale = ImageScale::kWhole) {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_[{path, scale}];
  }

 private:
  cv::Size SizeOf(const std::string& path) const {
    const auto size = sizes_.find(path);
    return size == sizes_.end() ? cv::Size(100, 100) : size->second;
  }
  Status Decode(const std::string& path, ImageScale scale, cv::Mat* image) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ++calls_[{path, scale}];
      if (path == held_) {
        heldStarted_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
      }
    }
    const auto failure = failures_.find(path);
    if (failure != failures_.end()) return failure->second;
    const int divisor = static_cast<int>(scale);
    const cv::Size size = SizeOf(path);
    *image = cv::Mat(size.height / divisor, size.width / divisor, CV_8UC3, cv::Scalar(1, 2, 3));
    return Status::Ok();
  }

  // Set before the cache decodes; read only after.
  std::map<std::string, cv::Size> sizes_;
  std::map<std::string, Status> failures_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::pair<std::string, ImageScale>, int> calls_;
  std::string held_;
  bool heldStarted_ = false;
  bool released_ = false;
};

constexpr std::size_t kPageBytes = 100 * 100 * 3;

Pixels GetOk(DecodedPageCache& cache, const std::string& path,
             ImageScale scale = ImageScale::kWhole) {
  Pixels pixels;
  const Status status = cache.Get(path, scale, &pixels);
  EXPECT_TRUE(status.ok()) << path << ": " << status.reason();
  return pixels;
}

std::string HeldOf(const DecodedPageCache& cache, const std::vector<std::string>& paths) {
  std::string held;
  for (const std::string& path : paths) {
    if (cache.Holds(path, ImageScale::kWhole)) held += path;
  }
  return held;
}

TEST(DecodedPageCache, DecodesEachKeyOnceAndAnswersFromWhatItHolds) {
  FakePages pages;
  DecodedPageCache cache(10 * kPageBytes, pages.decoder());
  const Pixels first = GetOk(cache, "a");
  const Pixels again = GetOk(cache, "a");
  EXPECT_EQ(first.get(), again.get());
  ASSERT_EQ(first->size(), cv::Size(100, 100));
  // Another scale is another decode, of its own size.
  const Pixels half = GetOk(cache, "a", ImageScale::kHalf);
  EXPECT_EQ(half->size(), cv::Size(50, 50));
  EXPECT_EQ(pages.DecodesOf("a"), 1);
  EXPECT_EQ(pages.DecodesOf("a", ImageScale::kHalf), 1);
  EXPECT_EQ(cache.counts().decodes, 2);
  EXPECT_EQ(cache.counts().hits, 1);
  EXPECT_EQ(cache.bytesHeld(), kPageBytes + kPageBytes / 4);
}

TEST(DecodedPageCache, LetsGoOfTheLeastRecentlyUsedFirst) {
  FakePages pages;
  DecodedPageCache cache(3 * kPageBytes, pages.decoder());
  const std::vector<std::string> all = {"a", "b", "c", "d", "e"};
  GetOk(cache, "a");
  GetOk(cache, "b");
  GetOk(cache, "c");
  EXPECT_EQ(HeldOf(cache, all), "abc");
  GetOk(cache, "a");  // a used again: b is now the least recently used
  GetOk(cache, "d");
  EXPECT_EQ(HeldOf(cache, all), "acd");
  GetOk(cache, "e");
  EXPECT_EQ(HeldOf(cache, all), "ade");
  EXPECT_EQ(cache.counts().evictions, 2);
  EXPECT_EQ(cache.bytesHeld(), 3 * kPageBytes);
  // Holds never counts as a use: a is still the next to go.
  EXPECT_TRUE(cache.Holds("a", ImageScale::kWhole));
  GetOk(cache, "b");
  EXPECT_EQ(HeldOf(cache, all), "bde");
}

TEST(DecodedPageCache, KeepsPagesInUseWhateverTheirAge) {
  FakePages pages;
  DecodedPageCache cache(2 * kPageBytes, pages.decoder());
  const std::vector<std::string> all = {"a", "b", "c", "d"};
  {
    const Pixels shown = GetOk(cache, "a");  // a page in view
    GetOk(cache, "b");
    GetOk(cache, "c");
    GetOk(cache, "d");
    EXPECT_EQ(HeldOf(cache, all), "ad");
    EXPECT_EQ(cache.bytesHeld(), 2 * kPageBytes);
  }
  // No longer in view, a is the least recently used and goes first.
  GetOk(cache, "b");
  EXPECT_EQ(HeldOf(cache, all), "bd");
}

TEST(DecodedPageCache, APageLargerThanTheBudgetIsKeptOnlyWhileInUse) {
  FakePages pages;
  pages.SetSize("large", cv::Size(400, 400));  // 16 pages' bytes
  DecodedPageCache cache(2 * kPageBytes, pages.decoder());
  {
    const Pixels shown = GetOk(cache, "large");
    EXPECT_TRUE(cache.Holds("large", ImageScale::kWhole));
    EXPECT_EQ(cache.bytesHeld(), pages.BytesOf("large"));
    // Other pages beside it go as the budget needs; it stays.
    GetOk(cache, "a");
    GetOk(cache, "b");
    EXPECT_TRUE(cache.Holds("large", ImageScale::kWhole));
    EXPECT_EQ(GetOk(cache, "large").get(), shown.get());
    EXPECT_EQ(pages.DecodesOf("large"), 1);
  }
  GetOk(cache, "c");
  EXPECT_FALSE(cache.Holds("large", ImageScale::kWhole));
  EXPECT_LE(cache.bytesHeld(), cache.budgetBytes());
  // Prefetched with nothing holding it, it has no room at all.
  cache.Prefetch("large", ImageScale::kHalf);
  cache.FinishPrefetches();
  EXPECT_EQ(pages.DecodesOf("large", ImageScale::kHalf), 1);
  EXPECT_FALSE(cache.Holds("large", ImageScale::kHalf));
  EXPECT_LE(cache.bytesHeld(), cache.budgetBytes());
}

// The bytes held after a sequence of Gets and prefetches of pages of many
// sizes stay within the budget, beyond it only by the pages in use.
TEST(DecodedPageCache, TheBudgetHoldsAfterAnySequence) {
  for (const unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    FakePages pages;
    std::mt19937 random(seed);
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i) {
      paths.push_back("page" + std::to_string(i));
      pages.SetSize(paths.back(), cv::Size(20 + static_cast<int>(random() % 200),
                                           20 + static_cast<int>(random() % 200)));
    }
    const std::size_t budget = 4 * kPageBytes;
    DecodedPageCache cache(budget, pages.decoder());
    const ImageScale scales[] = {ImageScale::kWhole, ImageScale::kHalf, ImageScale::kQuarter,
                                 ImageScale::kEighth};
    // Two pages stay in view all along.
    const std::vector<Pixels> shown = {GetOk(cache, paths[0]), GetOk(cache, paths[1])};
    std::size_t shownBytes = 0;
    for (const Pixels& pixels : shown) shownBytes += pixels->total() * pixels->elemSize();
    std::size_t lastBytes = 0;  // the page the last Get returned, in use through its trim
    for (int step = 0; step < 300; ++step) {
      const std::string& path = paths[random() % paths.size()];
      const ImageScale scale = scales[random() % 4];
      if (random() % 3 == 0) {
        cache.Prefetch(path, scale);
        cache.FinishPrefetches();
        lastBytes = 0;
      } else {
        const Pixels pixels = GetOk(cache, path, scale);
        lastBytes = pixels->total() * pixels->elemSize();
      }
      ASSERT_LE(cache.bytesHeld(), std::max(budget, shownBytes + lastBytes))
          << "seed " << seed << ", step " << step;
    }
    EXPECT_GT(cache.counts().evictions, 0);
    EXPECT_TRUE(cache.Holds(paths[0], ImageScale::kWhole));
    EXPECT_TRUE(cache.Holds(paths[1], ImageScale::kWhole));
  }
}

TEST(DecodedPageCache, APrefetchedPageIsAHit) {
  FakePages pages;
  DecodedPageCache cache(10 * kPageBytes, pages.decoder());
  cache.Prefetch("a", ImageScale::kEighth);
  cache.Prefetch("b", ImageScale::kEighth);
  cache.Prefetch("a", ImageScale::kEighth);  // asked already
  cache.FinishPrefetches();
  EXPECT_TRUE(cache.Holds("a", ImageScale::kEighth));
  cache.Prefetch("a", ImageScale::kEighth);  // held already
  cache.FinishPrefetches();
  GetOk(cache, "a", ImageScale::kEighth);
  GetOk(cache, "b", ImageScale::kEighth);
  EXPECT_EQ(pages.DecodesOf("a", ImageScale::kEighth), 1);
  EXPECT_EQ(pages.DecodesOf("b", ImageScale::kEighth), 1);
  EXPECT_EQ(cache.counts().decodes, 2);
  EXPECT_EQ(cache.counts().hits, 2);
}

void WaitForWaitingGets(const DecodedPageCache& cache, int waits) {
  // Polled: the cache has no event for a Get that starts to wait, and the
  // decode it waits for is held until then, so this cannot pass too early.
  while (cache.counts().waits < waits) std::this_thread::yield();
}

TEST(DecodedPageCache, AGetDuringADecodeOfTheSameKeyWaitsForIt) {
  // A prefetch under way, then a Get; two Gets at once.
  for (const bool prefetched : {true, false}) {
    FakePages pages;
    pages.HoldDecodesOf("a");
    DecodedPageCache cache(10 * kPageBytes, pages.decoder());
    Pixels first;
    std::thread firstGet;
    if (prefetched) {
      cache.Prefetch("a", ImageScale::kWhole);
    } else {
      firstGet = std::thread([&] { first = GetOk(cache, "a"); });
    }
    pages.WaitForHeldDecode();
    Pixels waited;
    std::thread waiting([&] { waited = GetOk(cache, "a"); });
    WaitForWaitingGets(cache, 1);
    pages.Release();
    waiting.join();
    if (firstGet.joinable()) firstGet.join();
    cache.FinishPrefetches();
    ASSERT_NE(waited, nullptr);
    EXPECT_EQ(pages.DecodesOf("a"), 1) << "prefetched " << prefetched;
    EXPECT_EQ(cache.counts().decodes, 1);
    EXPECT_EQ(GetOk(cache, "a").get(), waited.get());
    if (!prefetched) {
      EXPECT_EQ(first.get(), waited.get());
    }
  }
}

TEST(DecodedPageCache, AGetOfAPrefetchNotYetStartedDecodesItInstead) {
  FakePages pages;
  pages.HoldDecodesOf("a");
  DecodedPageCache cache(10 * kPageBytes, pages.decoder());
  cache.Prefetch("a", ImageScale::kWhole);
  cache.Prefetch("b", ImageScale::kWhole);
  pages.WaitForHeldDecode();  // the worker is busy with a; b waits in the queue
  GetOk(cache, "b");
  pages.Release();
  cache.FinishPrefetches();
  EXPECT_EQ(pages.DecodesOf("b"), 1);
  EXPECT_EQ(cache.counts().waits, 0);
  EXPECT_TRUE(cache.Holds("a", ImageScale::kWhole));
}

TEST(DecodedPageCache, AFailureIsCarriedAsItsStatusAndNotKept) {
  FakePages pages;
  pages.Fail("gone", Status::Missing("there is no such file"));
  pages.Fail("broken", Status::Malformed("the file is not an image"));
  DecodedPageCache cache(10 * kPageBytes, [&pages](const std::string& path, ImageScale scale,
                                                   cv::Mat* image) -> Status {
    if (path == "huge") throw std::bad_alloc();
    if (path == "thrown") throw cv::Exception(cv::Error::StsError, "bad", "Decode", "here", 1);
    if (path == "empty") return Status::Ok();
    return pages.decoder()(path, scale, image);
  });
  const struct {
    std::string path;
    Status::Kind kind;
  } cases[] = {
      {"gone", Status::Kind::kMissing},   {"broken", Status::Kind::kMalformed},
      {"huge", Status::Kind::kNoMemory},  {"thrown", Status::Kind::kFailed},
      {"empty", Status::Kind::kFailed},
  };
  const Pixels untouched = std::make_shared<const cv::Mat>();
  for (const auto& c : cases) {
    Pixels pixels = untouched;
    const Status status = cache.Get(c.path, ImageScale::kWhole, &pixels);
    EXPECT_EQ(status.kind(), c.kind) << c.path << ": " << status.reason();
    EXPECT_FALSE(status.reason().empty()) << c.path;
    EXPECT_EQ(pixels, untouched) << c.path;
    EXPECT_FALSE(cache.Holds(c.path, ImageScale::kWhole)) << c.path;
  }
  EXPECT_EQ(cache.bytesHeld(), 0u);
  // Not kept: asked again, decoded again.
  Pixels pixels;
  EXPECT_EQ(cache.Get("gone", ImageScale::kWhole, &pixels).reason(), "there is no such file");
  EXPECT_EQ(pages.DecodesOf("gone"), 2);
}

TEST(DecodedPageCache, AFailedPrefetchIsTheStatusOfTheGetWaitingForIt) {
  FakePages pages;
  pages.Fail("gone", Status::Missing("there is no such file"));
  pages.HoldDecodesOf("gone");
  DecodedPageCache cache(10 * kPageBytes, pages.decoder());
  cache.Prefetch("gone", ImageScale::kWhole);
  pages.WaitForHeldDecode();
  Status status;
  std::thread waiting([&] {
    Pixels pixels;
    status = cache.Get("gone", ImageScale::kWhole, &pixels);
  });
  WaitForWaitingGets(cache, 1);
  pages.Release();
  waiting.join();
  EXPECT_EQ(status.kind(), Status::Kind::kMissing);
  EXPECT_EQ(pages.DecodesOf("gone"), 1);
}

TEST(DecodedPageCache, ReadsPageFilesThroughReadImageFileByDefault) {
  testing::TempDir dir;
  cv::Mat page(96, 64, CV_8UC3);
  cv::randu(page, cv::Scalar::all(0), cv::Scalar::all(255));
  const std::string path = dir.WriteImage("page.jpg", page);
  DecodedPageCache cache(1 << 20);
  Pixels pixels;
  ASSERT_TRUE(cache.Get(path, ImageScale::kHalf, &pixels).ok());
  const cv::Mat expected = cv::imread(path, cv::IMREAD_REDUCED_COLOR_2);
  ASSERT_EQ(pixels->size(), expected.size());
  EXPECT_EQ(cv::norm(*pixels, expected, cv::NORM_INF), 0);
  const Status missing = cache.Get(dir.File("none.jpg"), ImageScale::kHalf, &pixels);
  EXPECT_EQ(missing.kind(), Status::Kind::kMissing);
}

TEST(DecodedPageCache, ClosesWithPrefetchesPendingAndPixelsStillShared) {
  FakePages pages;
  pages.HoldDecodesOf("a");
  auto cache = std::make_unique<DecodedPageCache>(10 * kPageBytes, pages.decoder());
  const Pixels shown = GetOk(*cache, "shown");
  for (const char* path : {"a", "b", "c", "d"}) cache->Prefetch(path, ImageScale::kWhole);
  pages.WaitForHeldDecode();
  // Closed while a's decode is under way and b, c, d wait: the decode under
  // way is let finish, the rest dropped or done, and nothing is left running.
  std::thread closing([&] { cache.reset(); });
  pages.Release();
  closing.join();
  EXPECT_EQ(pages.DecodesOf("a"), 1);
  for (const char* path : {"b", "c", "d"}) EXPECT_LE(pages.DecodesOf(path), 1) << path;
  // What a caller holds outlives the cache.
  EXPECT_EQ(shown->at<cv::Vec3b>(99, 99), cv::Vec3b(1, 2, 3));
}

}  // namespace
}  // namespace veld
