// The cursor that the X server shows, watched from a process of its own: the
// tool's thread may be busy and answer nothing while it is watched.
#ifndef VELD_TESTS_GUI_CURSOR_WATCH_H_
#define VELD_TESTS_GUI_CURSOR_WATCH_H_

#include <sys/types.h>

#include <vector>

namespace veld::gui {

// Reports every change of the cursor shown on the display of $DISPLAY, by
// the cursor's serial number, from its construction until Stop().
class CursorWatch {
 public:
  CursorWatch();
  ~CursorWatch();
  CursorWatch(const CursorWatch&) = delete;
  CursorWatch& operator=(const CursorWatch&) = delete;

  bool running() const { return pid_ > 0; }

  // The serial numbers of the cursors shown since the last call, in order.
  std::vector<unsigned long> Changes();

  // Ends the watch; the changes until then can still be read.
  void Stop();

 private:
  pid_t pid_ = -1;
  int stop_ = -1;
  int report_ = -1;
};

}  // namespace veld::gui

#endif  // VELD_TESTS_GUI_CURSOR_WATCH_H_
