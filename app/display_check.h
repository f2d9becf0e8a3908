// Whether the window system can be reached before Qt is asked to: Qt's xcb
// platform ends the process with an abort when it cannot open the display,
// which tells a user nothing they can act on.
#ifndef VELD_APP_DISPLAY_CHECK_H_
#define VELD_APP_DISPLAY_CHECK_H_

#include <string>

namespace veld {

// Empty when a window can be opened: an X display answers, or Qt is told to
// use another platform (QT_QPA_PLATFORM other than xcb), which it then
// judges itself. Otherwise one line for the user, naming the display (or
// that DISPLAY is not set) and what to do: run it in a desktop session, set
// DISPLAY, or start it through xvfb-run.
std::string DisplayProblem();

}  // namespace veld

#endif  // VELD_APP_DISPLAY_CHECK_H_
