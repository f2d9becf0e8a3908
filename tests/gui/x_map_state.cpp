/*
 * Asks the X server about windows over connections separate from Qt's. One function opens a
 * connection for a single question about the present state; the watch keeps its connection open,
 * gathers map events from the root window and searches them when asked.
 */
#include "gui/x_map_state.h"

#include <gtest/gtest.h>

// Xlib's macros (None, Status, Bool, ...) stay in this file.
#include <X11/Xlib.h>

namespace veld::gui {

namespace {

int IgnoreError(Display*, XErrorEvent*) { return 0; }  // a window that is gone

}  // namespace

bool IsViewableOnServer(unsigned long windowId) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    ADD_FAILURE() << "cannot reach the X server";
    return false;
  }
  // Xlib's default handler ends the process on an error such as a bad window. The handler is
  // process-wide, so the previous one is put back.
  auto* previous = XSetErrorHandler(IgnoreError);
  XWindowAttributes attributes{};
  const bool known = XGetWindowAttributes(display, windowId, &attributes) != 0;
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return known && attributes.map_state == IsViewable;
}

}  // namespace veld::gui

namespace veld::gui {

MapWatch::MapWatch() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    ADD_FAILURE() << "cannot reach the X server";
    return;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  // Makes sure the server has the event selection before the constructor returns, so that no later
  // map is missed.
  XSync(display, False);
  display_ = display;
}

MapWatch::~MapWatch() {
  if (display_ != nullptr) XCloseDisplay(static_cast<Display*>(display_));
}

bool MapWatch::SawMapOf(unsigned long windowId) {
  auto* display = static_cast<Display*>(display_);
  if (display == nullptr) return false;
  XSync(display, False);
  while (XPending(display) != 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify) mapped_.push_back(event.xmap.window);
  }
  for (unsigned long each : mapped_) {
    if (each == windowId) return true;
  }
  return false;
}

}  // namespace veld::gui
