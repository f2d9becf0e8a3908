// The image window on OpenCV's HighGUI: a plain window exactly the size of the
// shown image, one window pixel per canvas pixel, whose mouse events go to one
// callback. Every HighGUI call is guarded: HighGUI throws for calls on windows
// that are not there, and an exception must never escape into the event loop.
#ifndef VELD_TOOLKIT_HIGHGUI_IMAGE_WINDOW_H_
#define VELD_TOOLKIT_HIGHGUI_IMAGE_WINDOW_H_

#include <optional>
#include <utility>
#include <string>

#include <QPoint>
#include <QCursor>
#include <QSize>

#include "views/image_window.h"

class QWidget;

namespace veld {

class HighGuiImageWindow : public ImageWindow {
 public:
  using MouseCallback = void (*)(int event, int x, int y, int flags, void* userdata);

  // `callback` receives every mouse event of the window together with
  // `userdata`; neither is owned.
  HighGuiImageWindow(MouseCallback callback, void* userdata);

  // The window the image window opens beside (not owned; may be null).
  void SetAnchor(QWidget* anchor) { anchor_ = anchor; }

  // Creates the window when it is not there (an existing one stays as it is),
  // shows `image` and registers the mouse callback again: a window that the
  // user closed comes back with its callback. A new window opens where the
  // last one was closed, or else beside the anchor, wholly on the free area
  // of the screen.
  Status Show(const std::string& name, const cv::Mat& image) override;

  // Makes the window `name` ahead, unmapped, so that the first Show only
  // fills and maps it: HighGUI's widgets and the window system's window are
  // made now, where they cost the user no wait. Nothing reaches the screen;
  // Show then places and shows the window as one it makes itself. Does
  // nothing when a window `name` exists, or when HighGUI fails. HighGUI
  // handles the events that wait while it makes the window, a user's open
  // among them: a Show that comes so is made once the window is.
  void Prepare(const std::string& name);

  // Remembers where the window stood, then closes it.
  void Close(const std::string& name) override;

  // cv::setWindowTitle, but only for a window that is open: HighGUI would
  // create a missing one.
  void SetTitle(const std::string& name, const std::string& title) override;

  // Where the canvas pixel `at` of the window `name` is on the screen; none
  // when the window is not shown.
  std::optional<QPoint> ToScreen(const std::string& name, cv::Point at) const;

  // Closes every HighGUI window of the process.
  void CloseAll();

  // Gives the keyboard back to the window `name` when another window of the
  // program has it (a dialog opened from a click in it closed, and the
  // window manager handed the focus to the main dialog). Does nothing when
  // the window is not shown or has the focus.
  void TakeBackFocus(const std::string& name);

  // The pointer's shape over the picture of the window `name`.
  void SetPointerShape(const std::string& name, Qt::CursorShape shape);

 private:
  // Maps the window `name` made by Prepare as HighGUI maps a window it makes.
  void MapAsMade(const std::string& name);
  // Puts the new window `name`, showing an image of `imageSize`, in its place.
  void Place(const std::string& name, QSize imageSize);
  // Moves the shown window called `name` as little as possible so that, once
  // it takes the size of an image of `imageSize`, it lies wholly on the free
  // area: a window that grows (the page view) must not run off the screen.
  void KeepOnScreen(const std::string& name, QSize imageSize);
  void RememberPlace(const std::string& name);

  MouseCallback callback_;
  void* userdata_;
  QWidget* anchor_ = nullptr;
  // Frame position of the window when it was last closed.
  std::optional<QPoint> lastPlace_;
  // The window made by Prepare and not shown since: the next Show places it.
  std::string prepared_;
  // While Prepare makes a window, and a Show that came meanwhile (its window
  // and picture), made when Prepare is done.
  bool preparing_ = false;
  std::optional<std::pair<std::string, cv::Mat>> showAfterPrepare_;
};

}  // namespace veld

#endif  // VELD_TOOLKIT_HIGHGUI_IMAGE_WINDOW_H_
