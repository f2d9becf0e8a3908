#include "views/worker_pool_start.h"

#include <algorithm>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>

namespace veld {

void StartOpenCvWorkerPool() {
  try {
    // A range of one stripe per thread: run on one stripe, OpenCV would not
    // reach its pool at all.
    const int stripes = std::max(2, cv::getNumThreads());
    cv::parallel_for_(cv::Range(0, stripes), [](const cv::Range&) {});
  } catch (const cv::Exception&) {
    // The first loop that needs the pool starts it then.
  }
}

}  // namespace veld
