// Work that may wait until a window is on the screen, but should be done
// before the user asks for it: made ready while the user looks at the window
// and chooses what to do.
#ifndef VELD_TOOLKIT_AFTER_FIRST_PAINT_H_
#define VELD_TOOLKIT_AFTER_FIRST_PAINT_H_

#include <functional>

class QWidget;

namespace veld {

// Runs `work` once, from the event loop, right after `widget` was painted for
// the first time, so that the window it is in reaches the screen no later for
// it. Nothing runs when `widget` is destroyed before it is painted.
void RunAfterFirstPaint(QWidget* widget, std::function<void()> work);

}  // namespace veld

#endif  // VELD_TOOLKIT_AFTER_FIRST_PAINT_H_
