#include "workspace/page_memory.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace veld {
namespace {

// Pages made in the page memory hold what is written into them like any
// image, from the first byte to the last, start on a 2 MB boundary, and are
// shared, copied and let go as OpenCV's own images are.
TEST(PageAllocator, GivesAlignedImagesThatBehaveAsOpenCvsOwn) {
  const struct {
    int rows, cols, type;
  } sizes[] = {{1, 1, CV_8UC3}, {3508, 2480, CV_8UC3}, {7, 3, CV_8UC1}, {1024, 683, CV_8UC3}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.cols) + " x " + std::to_string(size.rows));
    cv::Mat page;
    page.allocator = PageAllocator();
    page.create(size.rows, size.cols, size.type);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(page.data) % (2 * 1024 * 1024), 0u);
    EXPECT_TRUE(page.isContinuous());
    cv::Mat expected(size.rows, size.cols, size.type);
    cv::randu(expected, 0, 256);
    expected.copyTo(page);  // same size and type: into the page's own memory
    EXPECT_EQ(page.u->currAllocator, PageAllocator()) << "copyTo kept the page's memory";
    cv::Mat shared = page;
    const cv::Mat copy = page.clone();
    page.release();
    EXPECT_EQ(cv::norm(shared, expected, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(copy, expected, cv::NORM_INF), 0.0);
    EXPECT_EQ(shared.at<uchar>(size.rows - 1, size.cols * shared.channels() - 1),
              expected.at<uchar>(size.rows - 1, size.cols * expected.channels() - 1));
  }
}

}  // namespace
}  // namespace veld
