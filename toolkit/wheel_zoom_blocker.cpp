/*
 * Swallows a wheel event bound for a widget whose top-level window bears the given object name by
 * returning true from the filter; other events go to the base class.
 */
#include "toolkit/wheel_zoom_blocker.h"

#include <QEvent>
#include <QWidget>

namespace veld {

WheelZoomBlocker::WheelZoomBlocker(QString windowName, QObject* parent)
    : QObject(parent), windowName_(std::move(windowName)) {}

bool WheelZoomBlocker::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Wheel && watched->isWidgetType()) {
    const QWidget* window = static_cast<QWidget*>(watched)->window();
    if (window != nullptr && window->objectName() == windowName_) return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace veld
