// The close box of a top-level window, pressed as a window manager presses
// it: the WM_DELETE_WINDOW message of the window manager protocol.
#ifndef VELD_TESTS_GUI_CLOSE_BOX_H_
#define VELD_TESTS_GUI_CLOSE_BOX_H_

namespace veld::gui {

// Sends the request to the X window `windowId` (QWidget::winId() of a
// top-level widget) through a connection of its own. The window's program
// gets it like any message from the window system; process events after.
void PressCloseBox(unsigned long windowId);

}  // namespace veld::gui

#endif  // VELD_TESTS_GUI_CLOSE_BOX_H_
