#include "toolkit/image_window_requests.h"

#include <QCloseEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

namespace veld {

ImageWindowRequests::ImageWindowRequests(QString windowName, KeyHandler onKey,
                                         std::function<void()> onClose, QObject* parent,
                                         WheelHandler onWheel)
    : QObject(parent),
      windowName_(std::move(windowName)),
      onKey_(std::move(onKey)),
      onClose_(std::move(onClose)),
      onWheel_(std::move(onWheel)) {}

bool ImageWindowRequests::InImageWindow(QObject* watched) const {
  if (!watched->isWidgetType()) return false;
  const QWidget* window = static_cast<QWidget*>(watched)->window();
  return window != nullptr && window->objectName() == windowName_;
}

bool ImageWindowRequests::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && InImageWindow(watched)) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (onKey_(key->key(), key->modifiers())) return true;
  }
  if (event->type() == QEvent::Wheel && onWheel_ && InImageWindow(watched)) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    // The picture sits unscaled at the top-left of the view's viewport.
    const QWidget* window = static_cast<QWidget*>(watched)->window();
    const auto* view = window->findChild<QGraphicsView*>();
    const QPoint global = wheel->globalPosition().toPoint();
    const QPoint at = view != nullptr ? view->viewport()->mapFromGlobal(global)
                                      : window->mapFromGlobal(global);
    if (onWheel_(wheel->angleDelta(), wheel->modifiers(), at)) {
      // Taken: Qt hands a wheel event that is not accepted on to the
      // widget's parents, which would take the same notch again.
      wheel->accept();
      return true;
    }
  }
  // Only the window itself, and only the window system's request: HighGUI
  // closes its windows with close() too, which must go through.
  if (event->type() == QEvent::Close && event->spontaneous() && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->isWindow() && InImageWindow(watched)) {
    event->ignore();
    // Answered from the event loop: the answer may destroy this very window,
    // which must not happen inside its own close event.
    QTimer::singleShot(0, this, [this] { onClose_(); });
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace veld
