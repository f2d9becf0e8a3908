// Memory for decoded pages. A decode writes every byte of memory the process
// never had (26 MB for an A4 page at 300 dpi), and each first touch of a
// 4 kB page is a fault: some 6,400 of them per page, a quarter of the open.
// In 2 MB pages the same decode faults some 13 times.
#ifndef VELD_WORKSPACE_PAGE_MEMORY_H_
#define VELD_WORKSPACE_PAGE_MEMORY_H_

#include <opencv2/core.hpp>

namespace veld {

// An allocator for cv::Mat (set as `image.allocator` before `create`) whose
// blocks are mapped on their own, aligned to 2 MB and marked for the
// kernel's transparent huge pages; where the kernel offers none, they are
// plain pages. Blocks end at the last 4 kB page they need, so no more memory
// is held than the pixels take (the tail past the last whole 2 MB stays in
// small pages). Lives for the whole process; the images it made free their
// blocks through it. Allocation failure throws as OpenCV's own allocator
// does (cv::Exception "Failed to allocate").
cv::MatAllocator* PageAllocator();

}  // namespace veld

#endif  // VELD_WORKSPACE_PAGE_MEMORY_H_
