#include "model/decoded_page_cache.h"

#include <algorithm>
#include <exception>
#include <new>

namespace veld {

namespace {

Status ReadPageImage(const std::string& path, ImageScale scale, cv::Mat* image) {
  return ReadImageFile(path, image, nullptr, scale);
}

std::size_t BytesOf(const cv::Mat& image) { return image.total() * image.elemSize(); }

}  // namespace

DecodedPageCache::DecodedPageCache(std::size_t budgetBytes, PageDecoder decoder)
    : budgetBytes_(budgetBytes), decoder_(decoder ? std::move(decoder) : ReadPageImage) {
  worker_ = std::thread(&DecodedPageCache::RunWorker, this);
}

DecodedPageCache::~DecodedPageCache() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
    prefetches_.clear();
  }
  asked_.notify_all();
  worker_.join();
}

Status DecodedPageCache::Get(const std::string& path, ImageScale scale,
                             std::shared_ptr<const cv::Mat>* pixels) {
  const Key key(path, scale);
  std::shared_ptr<Decoding> decoding;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto held = entries_.find(key);
    if (held != entries_.end()) {
      uses_.splice(uses_.begin(), uses_, held->second.use);
      ++counts_.hits;
      *pixels = held->second.pixels;
      // Pages the caller let go since the last call may have kept the bytes
      // above the budget; a hit lets them go too.
      Trim();
      return Status::Ok();
    }
    const auto underWay = decoding_.find(key);
    if (underWay != decoding_.end()) {
      // Decoded once: this Get takes the result of the decode under way.
      ++counts_.waits;
      const std::shared_ptr<Decoding> awaited = underWay->second;
      decoded_.wait(lock, [&awaited] { return awaited->done; });
      if (!awaited->status.ok()) return awaited->status;
      const auto kept = entries_.find(key);
      if (kept != entries_.end()) uses_.splice(uses_.begin(), uses_, kept->second.use);
      *pixels = awaited->pixels;
      Trim();
      return Status::Ok();
    }
    decoding = std::make_shared<Decoding>();
    decoding_.emplace(key, decoding);
    // Asked for ahead and not yet started: this Get decodes it instead.
    prefetches_.erase(std::remove(prefetches_.begin(), prefetches_.end(), key),
                      prefetches_.end());
    ++counts_.decodes;
  }
  std::shared_ptr<const cv::Mat> decoded;
  Status status = Decode(key, &decoded);
  std::lock_guard<std::mutex> lock(mutex_);
  // `decoded` stays held here through the trim: the entry just returned is in use.
  FinishDecoding(key, decoding, status, decoded);
  if (status.ok()) *pixels = decoded;
  return status;
}

void DecodedPageCache::Prefetch(const std::string& path, ImageScale scale) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Trim();
    const Key key(path, scale);
    if (closing_ || entries_.count(key) != 0 || decoding_.count(key) != 0 ||
        std::find(prefetches_.begin(), prefetches_.end(), key) != prefetches_.end()) {
      return;
    }
    prefetches_.push_back(key);
  }
  asked_.notify_one();
}

void DecodedPageCache::Keep(const std::string& path, ImageScale scale,
                            std::shared_ptr<const cv::Mat> pixels) {
  if (!pixels || pixels->empty()) return;
  const Key key(path, scale);
  std::lock_guard<std::mutex> lock(mutex_);
  if (entries_.count(key) != 0 || decoding_.count(key) != 0) return;
  prefetches_.erase(std::remove(prefetches_.begin(), prefetches_.end(), key), prefetches_.end());
  uses_.push_front(key);
  const std::size_t bytes = BytesOf(*pixels);
  entries_[key] = Entry{std::move(pixels), bytes, uses_.begin()};
  bytesHeld_ += bytes;
  Trim();
}

void DecodedPageCache::FinishPrefetches() {
  std::unique_lock<std::mutex> lock(mutex_);
  decoded_.wait(lock, [this] { return closing_ || (prefetches_.empty() && !workerBusy_); });
}

bool DecodedPageCache::Holds(const std::string& path, ImageScale scale) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_.count(Key(path, scale)) != 0;
}

std::size_t DecodedPageCache::bytesHeld() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bytesHeld_;
}

DecodedPageCacheCounts DecodedPageCache::counts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return counts_;
}

Status DecodedPageCache::Decode(const Key& key, std::shared_ptr<const cv::Mat>* pixels) {
  // The decoder may throw (a cv::Exception, bad_alloc from a Mat); that must
  // neither end the worker thread nor leave a waiting Get waiting for ever.
  try {
    cv::Mat image;
    Status status = decoder_(key.first, key.second, &image);
    if (!status.ok()) return status;
    if (image.empty()) return Status::Error("the decoder gave no pixels");
    *pixels = std::make_shared<const cv::Mat>(std::move(image));
    return Status::Ok();
  } catch (const std::bad_alloc&) {
    return Status::NoMemory("there is not enough memory to decode the image");
  } catch (const std::exception& error) {
    return Status::Error(std::string("the image could not be decoded: ") + error.what());
  } catch (...) {
    return Status::Error("the image could not be decoded");
  }
}

void DecodedPageCache::FinishDecoding(const Key& key, const std::shared_ptr<Decoding>& decoding,
                                      Status status, std::shared_ptr<const cv::Mat> pixels) {
  decoding_.erase(key);
  decoding->done = true;
  decoding->status = status;
  // Only the Gets waiting for it (holders of `decoding` beside the caller)
  // need the pixels from here; without them the entry alone holds them, so
  // that a prefetch with no room left can be let go at once.
  if (decoding.use_count() > 1) decoding->pixels = pixels;
  if (status.ok()) {
    uses_.push_front(key);
    const std::size_t bytes = BytesOf(*pixels);
    entries_[key] = Entry{std::move(pixels), bytes, uses_.begin()};
    bytesHeld_ += bytes;
  }
  decoded_.notify_all();
  Trim();
}

void DecodedPageCache::Trim() {
  // From the least recently used on; a use count above 1 is a holder outside
  // the cache. Read under the lock, it can only be too high (a holder letting
  // go on another thread at this moment), never too low: no one outside can
  // take a new share of an entry only the cache holds without this lock.
  auto use = uses_.end();
  while (bytesHeld_ > budgetBytes_ && use != uses_.begin()) {
    --use;
    const auto entry = entries_.find(*use);
    if (entry->second.pixels.use_count() > 1) continue;
    bytesHeld_ -= entry->second.bytes;
    entries_.erase(entry);
    use = uses_.erase(use);
    ++counts_.evictions;
  }
}

void DecodedPageCache::RunWorker() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    asked_.wait(lock, [this] { return closing_ || !prefetches_.empty(); });
    if (closing_) break;
    const Key key = prefetches_.front();
    prefetches_.pop_front();
    if (entries_.count(key) == 0 && decoding_.count(key) == 0) {
      const auto decoding = std::make_shared<Decoding>();
      decoding_.emplace(key, decoding);
      ++counts_.decodes;
      workerBusy_ = true;
      lock.unlock();
      std::shared_ptr<const cv::Mat> decoded;
      Status status = Decode(key, &decoded);
      lock.lock();
      FinishDecoding(key, decoding, std::move(status), std::move(decoded));
      workerBusy_ = false;
    }
    if (prefetches_.empty()) decoded_.notify_all();  // FinishPrefetches
  }
  workerBusy_ = false;
  decoded_.notify_all();
}

}  // namespace veld
