// The window that shows the canvas, as the commands and the mouse handling of
// the core see it. The application provides the real one; tests may record.
#ifndef VELD_VIEWS_IMAGE_WINDOW_H_
#define VELD_VIEWS_IMAGE_WINDOW_H_

#include <string>

#include <opencv2/core.hpp>

#include "model/status.h"

namespace veld {

// The name of the window that shows the pages, by which it is found.
inline constexpr const char kImageWindowName[] = "image";

class ImageWindow {
 public:
  virtual ~ImageWindow() = default;

  // Shows `image` (CV_8UC3, unscaled) in the window called `name`, creating
  // the window and its mouse binding when it is not there. Fails, with the
  // reason, for an empty image or when the window system refuses.
  virtual Status Show(const std::string& name, const cv::Mat& image) = 0;

  // Closes the window called `name`; does nothing when it is not open.
  virtual void Close(const std::string& name) = 0;

  // Sets the title that the window system shows for the window called
  // `name` (the name itself, by which the window is found, stays). Does
  // nothing when the window is not open.
  virtual void SetTitle(const std::string& name, const std::string& title) {
    static_cast<void>(name);
    static_cast<void>(title);
  }
};

}  // namespace veld

#endif  // VELD_VIEWS_IMAGE_WINDOW_H_
