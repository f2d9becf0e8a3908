#include "workspace/page_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace veld {

namespace {

constexpr std::size_t kHugePage = 2 * 1024 * 1024;

std::size_t RoundUp(std::size_t bytes, std::size_t to) { return (bytes + to - 1) / to * to; }

// A block of `bytes` starting on a 2 MB boundary: mapped with room to spare,
// the spare head and tail given back. Null when the system has no memory.
void* MapAligned(std::size_t bytes) {
  const std::size_t length = RoundUp(bytes, static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
  const std::size_t spare = length + kHugePage;
  void* mapped = mmap(nullptr, spare, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = RoundUp(start, kHugePage);
  if (aligned > start) munmap(mapped, aligned - start);
  const std::uintptr_t end = start + spare;
  if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - aligned - length);
  // Only advice: a kernel without huge pages leaves the block as it is.
  madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void Unmap(void* block, std::size_t bytes) {
  munmap(block, RoundUp(bytes, static_cast<std::size_t>(sysconf(_SC_PAGESIZE))));
}

class HugePageAllocator : public cv::MatAllocator {
 public:
  // As OpenCV's standard allocator lays out a matrix, with the pixels from
  // MapAligned.
  cv::UMatData* allocate(int dims, const int* sizes, int type, void* data0, std::size_t* step,
                         cv::AccessFlag, cv::UMatUsageFlags) const override {
    std::size_t total = CV_ELEM_SIZE(type);
    for (int i = dims - 1; i >= 0; --i) {
      if (step != nullptr) {
        if (data0 != nullptr && step[i] != cv::Mat::AUTO_STEP) {
          total = step[i];
        } else {
          step[i] = total;
        }
      }
      total *= static_cast<std::size_t>(sizes[i]);
    }
    auto* data = static_cast<uchar*>(data0);
    if (data == nullptr) {
      data = static_cast<uchar*>(MapAligned(total));
      if (data == nullptr) CV_Error(cv::Error::StsNoMem, "Failed to allocate " +
                                                            std::to_string(total) + " bytes");
    }
    auto* u = new cv::UMatData(this);
    u->data = u->origdata = data;
    u->size = total;
    if (data0 != nullptr) u->flags |= cv::UMatData::USER_ALLOCATED;
    return u;
  }

  bool allocate(cv::UMatData* u, cv::AccessFlag, cv::UMatUsageFlags) const override {
    return u != nullptr;
  }

  void deallocate(cv::UMatData* u) const override {
    if (u == nullptr) return;
    if (!(u->flags & cv::UMatData::USER_ALLOCATED)) Unmap(u->origdata, u->size);
    delete u;
  }
};

}  // namespace

cv::MatAllocator* PageAllocator() {
  static HugePageAllocator allocator;
  return &allocator;
}

}  // namespace veld
