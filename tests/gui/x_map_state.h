// Whether the X server shows a window, asked of the server itself, so that a
// window Qt holds as made but never mapped is told from one on the screen, and
// a window mapped for a moment and taken down again is seen all the same.
#ifndef VELD_TESTS_GUI_X_MAP_STATE_H_
#define VELD_TESTS_GUI_X_MAP_STATE_H_

#include <vector>

namespace veld::gui {

// True when the X window `windowId` is mapped and viewable; false when it is
// unmapped, not there, or the server cannot be reached (a test failure then).
bool IsViewableOnServer(unsigned long windowId);

// Every top-level window the X server maps from its construction on, through
// a connection of its own.
class MapWatch {
 public:
  MapWatch();
  ~MapWatch();
  MapWatch(const MapWatch&) = delete;
  MapWatch& operator=(const MapWatch&) = delete;

  // Whether the window `windowId` was mapped since the watch began; takes in
  // what the server has told so far.
  bool SawMapOf(unsigned long windowId);

 private:
  void* display_ = nullptr;  // Xlib's Display, kept out of this header
  std::vector<unsigned long> mapped_;
};

}  // namespace veld::gui

#endif  // VELD_TESTS_GUI_X_MAP_STATE_H_
