// The busy cursor over all windows of the tool while a command works on
// something that can take longer than a moment: an image being decoded, an
// annotation file being read and drawn, files being written.
#ifndef VELD_TOOLKIT_BUSY_CURSOR_H_
#define VELD_TOOLKIT_BUSY_CURSOR_H_

namespace veld {

// Shows the busy cursor from its construction to its destruction, also when
// an exception ends the work. Guards nest. Never hold one while a dialog waits
// for the user: the cursor would tell them to wait for themselves.
class BusyCursor {
 public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace veld

#endif  // VELD_TOOLKIT_BUSY_CURSOR_H_
