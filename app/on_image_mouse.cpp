#include "app/on_image_mouse.h"

#include <opencv2/highgui.hpp>

#include "marking/region_marker.h"

namespace veld {

static_assert(kLeftButtonDown == cv::EVENT_LBUTTONDOWN &&
                  kRightButtonDown == cv::EVENT_RBUTTONDOWN &&
                  kMiddleButtonDown == cv::EVENT_MBUTTONDOWN,
              "the marker's event kinds are the image window's");

void OnImageMouse(int event, int x, int y, int /*flags*/, void* userdata) {
  // The main dialog registers itself as the user data.
  if (auto* handler = static_cast<ImageMouseHandler*>(userdata)) {
    handler->OnImageMouse(event, x, y);
  }
}

}  // namespace veld
