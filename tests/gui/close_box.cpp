/*
 * Builds a WM_DELETE_WINDOW client message and sends it to one window over a short-lived X
 * connection, recording a test failure if no connection can be opened.
 */
#include "gui/close_box.h"

#include <gtest/gtest.h>

// Xlib's macros (None, Status, Bool, ...) stay in this file.
#include <X11/Xlib.h>

namespace veld::gui {

void PressCloseBox(unsigned long windowId) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    ADD_FAILURE() << "cannot reach the X server";
    return;
  }
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = windowId;
  message.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  message.xclient.format = 32;
  message.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  message.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, windowId, False, NoEventMask, &message);
  // Waits until the server has handled the send before the connection is closed.
  XSync(display, False);
  XCloseDisplay(display);
}

}  // namespace veld::gui
