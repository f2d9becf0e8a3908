/*
 * Tries a bare xcb connection and words a failure for the user, unless the environment names
 * another platform.
 */
#include "app/display_check.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace veld {

std::string DisplayProblem() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  // Only the first three characters are compared, so "xcb:x" still goes on to the connection test.
  if (platform != nullptr && *platform != '\0' && std::strncmp(platform, "xcb", 3) != 0) {
    return std::string();
  }
  const char* display = std::getenv("DISPLAY");
  const bool set = display != nullptr && *display != '\0';
  // Opened and closed again: Qt makes its own connection.
  xcb_connection_t* connection = xcb_connect(set ? display : nullptr, nullptr);
  // xcb_connect returns a non-null object even on failure, so the error is asked for here and the
  // object is freed either way.
  const bool reached = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  if (reached) return std::string();
  const std::string which =
      set ? "the display \"" + std::string(display) + "\" does not answer" : "DISPLAY is not set";
  return "cannot open the display (" + which +
         "): run veld in a desktop session, set DISPLAY, or start it as xvfb-run veld";
}

}  // namespace veld
