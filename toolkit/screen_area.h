// How much of the screen a window may take: what the page view is fitted to.
#ifndef VELD_TOOLKIT_SCREEN_AREA_H_
#define VELD_TOOLKIT_SCREEN_AREA_H_

#include <QString>

#include <opencv2/core.hpp>

namespace veld {

// The free area (without panels and docks) of the screen that the top-level
// window called `windowName` is on, or of the primary screen, less room for
// the window's frame and title bar; in pixels. (0, 0) with no screen.
cv::Size FreeScreenArea(const QString& windowName);

}  // namespace veld

#endif  // VELD_TOOLKIT_SCREEN_AREA_H_
