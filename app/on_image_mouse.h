#ifndef VELD_APP_ON_IMAGE_MOUSE_H_
#define VELD_APP_ON_IMAGE_MOUSE_H_

namespace veld {

// Mouse callback of the image window, in the form HighGUI calls it: event kind
// (cv::EVENT_*), canvas x and y, button flags, and the user data given when it
// was registered. Runs on the user-interface thread.
void OnImageMouse(int event, int x, int y, int flags, void* userdata);

}  // namespace veld

#endif  // VELD_APP_ON_IMAGE_MOUSE_H_
