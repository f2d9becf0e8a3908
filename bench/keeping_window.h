// The image window of the benchmarks that run the marker without a display.
#ifndef VELD_BENCH_KEEPING_WINDOW_H_
#define VELD_BENCH_KEEPING_WINDOW_H_

#include <string>

#include <opencv2/core.hpp>

#include "views/image_window.h"

namespace veld::bench {

// Takes the picture as a window would (a reference, no copy): the HighGUI
// copy and paint are measured under an X server by highgui_bench.
class KeepingWindow : public ImageWindow {
 public:
  cv::Mat shown;
  Status Show(const std::string&, const cv::Mat& image) override {
    shown = image;
    return Status::Ok();
  }
  void Close(const std::string&) override {}
};

}  // namespace veld::bench

#endif  // VELD_BENCH_KEEPING_WINDOW_H_
