#include "toolkit/once_shown.h"

#include <utility>

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

namespace veld {

namespace {

// How long after its first paint a window that is not made active counts as
// shown all the same (a window manager that keeps the focus elsewhere).
constexpr int kLatestAfterFirstPaintMs = 250;

// Watches the widget's paints, then hands `work` to the event loop and goes.
class ShownWatch : public QObject {
 public:
  ShownWatch(QWidget* widget, std::function<void()> work)
      : QObject(widget), widget_(widget), work_(std::move(work)) {
    widget->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != widget_ || event->type() != QEvent::Paint || done_) return false;
    if (!painted_) {
      painted_ = true;
      QTimer::singleShot(kLatestAfterFirstPaintMs, this, [this] { Go(); });
    }
    if (widget_->isActiveWindow()) Go();
    return false;
  }

 private:
  void Go() {
    if (done_) return;
    done_ = true;
    widget_->removeEventFilter(this);
    // Queued: the paint under way and the flush of the window's picture to
    // the screen that follows it finish first.
    QTimer::singleShot(0, widget_, std::move(work_));
    deleteLater();
  }

  QWidget* widget_;
  std::function<void()> work_;
  bool painted_ = false;
  bool done_ = false;
};

}  // namespace

void RunOnceShown(QWidget* widget, std::function<void()> work) {
  if (widget != nullptr) new ShownWatch(widget, std::move(work));
}

}  // namespace veld
