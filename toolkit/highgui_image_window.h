// The image window on OpenCV's HighGUI: a plain window exactly the size of the
// shown image, one window pixel per canvas pixel, whose mouse events go to one
// callback. Every HighGUI call is guarded: HighGUI throws for calls on windows
// that are not there, and an exception must never escape into the event loop.
#ifndef VELD_TOOLKIT_HIGHGUI_IMAGE_WINDOW_H_
#define VELD_TOOLKIT_HIGHGUI_IMAGE_WINDOW_H_

#include <string>

#include "workspace/image_window.h"

namespace veld {

class HighGuiImageWindow : public ImageWindow {
 public:
  using MouseCallback = void (*)(int event, int x, int y, int flags, void* userdata);

  // `callback` receives every mouse event of the window together with
  // `userdata`; neither is owned.
  HighGuiImageWindow(MouseCallback callback, void* userdata);

  // Creates the window when it is not there (an existing one stays as it is),
  // shows `image` and registers the mouse callback again: a window that the
  // user closed comes back with its callback.
  Status Show(const std::string& name, const cv::Mat& image) override;

  void Close(const std::string& name) override;

  // cv::setWindowTitle, but only for a window that is open: HighGUI would
  // create a missing one.
  void SetTitle(const std::string& name, const std::string& title) override;

  // Closes every HighGUI window of the process.
  void CloseAll();

 private:
  MouseCallback callback_;
  void* userdata_;
};

}  // namespace veld

#endif  // VELD_TOOLKIT_HIGHGUI_IMAGE_WINDOW_H_
