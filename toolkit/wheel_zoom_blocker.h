// HighGUI zooms its view on the mouse wheel, which would break the rule of one
// window pixel per canvas pixel that the mouse handling relies on. Installed
// on the application, this filter drops wheel events for the image window.
#ifndef VELD_TOOLKIT_WHEEL_ZOOM_BLOCKER_H_
#define VELD_TOOLKIT_WHEEL_ZOOM_BLOCKER_H_

#include <QObject>
#include <QString>

namespace veld {

class WheelZoomBlocker : public QObject {
  Q_OBJECT

 public:
  // `windowName` is the object name HighGUI gives the image window.
  explicit WheelZoomBlocker(QString windowName, QObject* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString windowName_;
};

}  // namespace veld

#endif  // VELD_TOOLKIT_WHEEL_ZOOM_BLOCKER_H_
