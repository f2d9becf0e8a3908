#ifndef VELD_APP_ON_IMAGE_MOUSE_H_
#define VELD_APP_ON_IMAGE_MOUSE_H_

namespace veld {

// What the image window's mouse events are handed to.
class ImageMouseHandler {
 public:
  virtual ~ImageMouseHandler() = default;
  // One mouse event of the image window, in the window's pixels.
  virtual void OnImageMouse(int event, int x, int y) = 0;
};

// Mouse callback of the image window, in the form HighGUI calls it: event kind
// (cv::EVENT_*), canvas x and y, button flags, and the user data given when it
// was registered: the ImageMouseHandler to hand the event to. Runs on the
// user-interface thread.
void OnImageMouse(int event, int x, int y, int flags, void* userdata);

}  // namespace veld

#endif  // VELD_APP_ON_IMAGE_MOUSE_H_
