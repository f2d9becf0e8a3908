#include "toolkit/after_first_paint.h"

#include <utility>

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace veld {

namespace {

// Watches the widget for its first paint, then hands `work` to the event loop
// and goes.
class FirstPaintWatch : public QObject {
 public:
  FirstPaintWatch(QWidget* widget, std::function<void()> work)
      : QObject(widget), work_(std::move(work)) {
    widget->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    watched->removeEventFilter(this);
    // Queued: the paint and the flush of the window's picture to the screen
    // that follows it finish first.
    QTimer::singleShot(0, watched, std::move(work_));
    deleteLater();
    return false;
  }

 private:
  std::function<void()> work_;
};

}  // namespace

void RunAfterFirstPaint(QWidget* widget, std::function<void()> work) {
  if (widget != nullptr) new FirstPaintWatch(widget, std::move(work));
}

}  // namespace veld
