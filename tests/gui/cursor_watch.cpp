/*
 * Follows the X server's cursor from a child process, so changes are caught even while the test's
 * own thread is busy. The child writes cursor serials into one pipe and watches another for
 * closing. Changes drains the first; Stop closes the second and reaps the child, and serials
 * already written can still be read afterwards.
 */
#include "gui/cursor_watch.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/child_process.h"

namespace veld::gui {

namespace {

// Polls the cursor every millisecond and writes each new serial number to
// `report`, until `stop` reads as closed.
void Watch(int stop, int report) {
  Display* display = XOpenDisplay(nullptr);
  int event, error;
  if (display == nullptr || !XFixesQueryExtension(display, &event, &error)) return;
  int major = 2, minor = 0;
  XFixesQueryVersion(display, &major, &minor);
  unsigned long last = 0;
  for (;;) {
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    const unsigned long serial = image != nullptr ? image->cursor_serial : 0;
    if (image != nullptr) XFree(image);
    if (serial != last && write(report, &serial, sizeof serial) != sizeof serial) return;
    last = serial;
    pollfd ended{stop, POLLIN, 0};
    if (poll(&ended, 1, 1) != 0) return;  // the test closed its end
  }
}

}  // namespace

CursorWatch::CursorWatch() {
  int started[2], stop[2], report[2];
  if (pipe(started) != 0 || pipe(stop) != 0 || pipe(report) != 0) return;
  pid_ = testing::StartChild(
      [&] {
        close(stop[1]);
        close(report[0]);
        Watch(stop[0], report[1]);
      },
      started[1]);
  // With this copy left open, the read below would never see end of file if the child died early.
  close(started[1]);
  close(stop[0]);
  close(report[1]);
  stop_ = stop[1];
  report_ = report[0];
  char byte;
  if (pid_ > 0 && read(started[0], &byte, 1) != 1) pid_ = -1;
  close(started[0]);
  // Changes reads until the pipe is empty; a blocking read would hang there while the child lives.
  fcntl(report_, F_SETFL, fcntl(report_, F_GETFL) | O_NONBLOCK);
}

CursorWatch::~CursorWatch() {
  Stop();
  if (report_ >= 0) close(report_);
}

std::vector<unsigned long> CursorWatch::Changes() {
  std::vector<unsigned long> changes;
  unsigned long serial;
  while (read(report_, &serial, sizeof serial) == sizeof serial) changes.push_back(serial);
  return changes;
}

void CursorWatch::Stop() {
  if (stop_ < 0) return;
  // Closing must come before waitpid, because it is what ends the child's loop.
  close(stop_);
  stop_ = -1;
  int status;
  if (pid_ > 0) waitpid(pid_, &status, 0);
}

}  // namespace veld::gui
