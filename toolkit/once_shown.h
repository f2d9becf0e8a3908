// Work that may wait until a window is on the screen, but should be done
// before the user asks for it: made ready while the user looks at the window
// and chooses what to do.
#ifndef VELD_TOOLKIT_ONCE_SHOWN_H_
#define VELD_TOOLKIT_ONCE_SHOWN_H_

#include <functional>

class QWidget;

namespace veld {

// Runs `work` once, from the event loop, after the window of `widget` has
// reached the screen whole: right after its first paint as the active window
// (the window system's activation repaints it, and that repaint must not wait
// for `work`), or a quarter of a second after its first paint when it is not
// made active by then. Nothing runs when `widget` is destroyed before.
void RunOnceShown(QWidget* widget, std::function<void()> work);

}  // namespace veld

#endif  // VELD_TOOLKIT_ONCE_SHOWN_H_
