// What the user asks of the image window besides mouse clicks: its keys and
// the close box. HighGUI would take the keys for a waitKey that the tool
// never calls, and its close box would only hide the window, leaving the
// images and regions open behind a window that only a later command shows
// again. Installed on the application, this filter hands both to the owner.
#ifndef VELD_TOOLKIT_IMAGE_WINDOW_REQUESTS_H_
#define VELD_TOOLKIT_IMAGE_WINDOW_REQUESTS_H_

#include <functional>

#include <QObject>
#include <QPoint>
#include <QString>

namespace veld {

class ImageWindowRequests : public QObject {
  Q_OBJECT

 public:
  // `windowName` is the object name HighGUI gives the image window.
  // `onKey` runs for every key pressed in that window and says whether it
  // took the key (then nothing else sees it). `onClose` runs, from
  // the event loop after the close event has been refused, when the window
  // system asks the window to close (its close box, Alt+F4); the window
  // stays open unless `onClose` closes it. A close that the program itself
  // asks for (cv::destroyWindow) goes through untouched.
  // `onWheel`, when given, runs for every turn of the wheel over the window
  // with the turn (Qt's angle delta, 120 a notch), the keys held and the
  // pointer's position in the pixels of the picture shown, and says whether
  // it took the turn; one it does not take goes on to the window.
  using KeyHandler = std::function<bool(int key, Qt::KeyboardModifiers modifiers)>;
  using WheelHandler =
      std::function<bool(QPoint turn, Qt::KeyboardModifiers modifiers, QPoint at)>;
  ImageWindowRequests(QString windowName, KeyHandler onKey, std::function<void()> onClose,
                      QObject* parent = nullptr, WheelHandler onWheel = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool InImageWindow(QObject* watched) const;

  QString windowName_;
  KeyHandler onKey_;
  std::function<void()> onClose_;
  WheelHandler onWheel_;
};

}  // namespace veld

#endif  // VELD_TOOLKIT_IMAGE_WINDOW_REQUESTS_H_
