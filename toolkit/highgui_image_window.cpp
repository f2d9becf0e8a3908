#include "toolkit/highgui_image_window.h"

#include <opencv2/highgui.hpp>
#include <opencv2/highgui/highgui_c.h>

#include <QApplication>
#include <QEvent>
#include <QGraphicsView>
#include <QWidget>

#include "toolkit/window_placement.h"

namespace veld {

namespace {

// HighGUI's top-level window of `name` (its object name), or nullptr.
QWidget* WindowNamed(const std::string& name) {
  const QString wanted = QString::fromStdString(name);
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->objectName() == wanted && top->isWindow()) return top;
  }
  return nullptr;
}

// While HighGUI makes the window `name`, keeps Qt from mapping it: HighGUI
// shows every window it makes at once, and Qt maps a widget shown with
// WA_DontShowOnScreen nowhere. Set from the window's show event, which comes
// after the window system's window is made and before it would be mapped.
class KeptOffScreen : public QObject {
 public:
  explicit KeptOffScreen(const std::string& name) : name_(QString::fromStdString(name)) {
    qApp->installEventFilter(this);
  }
  ~KeptOffScreen() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(watched);
      if (widget->isWindow() && widget->objectName() == name_) {
        widget->setAttribute(Qt::WA_DontShowOnScreen, true);
      }
    }
    return false;
  }

 private:
  QString name_;
};

}  // namespace

HighGuiImageWindow::HighGuiImageWindow(MouseCallback callback, void* userdata)
    : callback_(callback), userdata_(userdata) {}

Status HighGuiImageWindow::Show(const std::string& name, const cv::Mat& image) {
  if (image.empty()) return Status::Error("there is no image to show");
  if (preparing_) {
    // An open handled among the events HighGUI lets through while it makes
    // the window ahead: shown as soon as the window is made, not kept off
    // the screen with it.
    showAfterPrepare_.emplace(name, image.clone());
    return Status::Ok();
  }
  try {
    // AUTOSIZE alone would add a toolbar, a status bar and a context menu that
    // swallows right clicks; GUI_NORMAL keeps the window a plain canvas.
    const bool isNew = WindowNamed(name) == nullptr || prepared_ == name;
    cv::namedWindow(name, cv::WINDOW_AUTOSIZE | cv::WINDOW_GUI_NORMAL);
    if (prepared_ == name) {
      prepared_.clear();
      MapAsMade(name);
    }
    if (isNew) {
      Place(name, QSize(image.cols, image.rows));
    } else {
      KeepOnScreen(name, QSize(image.cols, image.rows));
    }
    cv::imshow(name, image);
    // Shown again where it was put: HighGUI does not always show a window
    // that was taken down.
    if (QWidget* window = WindowNamed(name); window != nullptr && window->isHidden()) {
      window->show();
    }
    cv::setMouseCallback(name, callback_, userdata_);
  } catch (const cv::Exception& e) {
    return Status::Error(std::string("the image window failed: ") + e.what());
  }
  return Status::Ok();
}

void HighGuiImageWindow::Prepare(const std::string& name) {
  if (WindowNamed(name) != nullptr || preparing_) return;
  preparing_ = true;
  bool made = true;
  try {
    KeptOffScreen offScreen(name);
    cv::namedWindow(name, cv::WINDOW_AUTOSIZE | cv::WINDOW_GUI_NORMAL);
  } catch (const cv::Exception&) {
    made = false;  // Show makes it then, or says why it cannot
  }
  preparing_ = false;
  if (QWidget* window = made ? WindowNamed(name) : nullptr) {
    // Hidden, and no longer kept off the screen: Show maps it.
    window->hide();
    window->setAttribute(Qt::WA_DontShowOnScreen, false);
    prepared_ = name;
  }
  if (showAfterPrepare_) {
    const auto shown = std::move(*showAfterPrepare_);
    showAfterPrepare_.reset();
    // Its status was told as success already; a failure here is the one a
    // Show of its own would meet, and the next Show tells it.
    Show(shown.first, shown.second);
  }
}

void HighGuiImageWindow::MapAsMade(const std::string& name) {
  QWidget* window = WindowNamed(name);
  if (window == nullptr) return;
  // What HighGUI does with a window it makes: shown at once, and the events
  // that follow handled (cv::waitKey(1)), the window manager's framing among
  // them. Placed only then, the window stands where a fresh one does: a
  // window manager puts a window placed before it is mapped elsewhere
  // (openbox: its frame's margins off).
  window->show();
  cv::waitKey(1);
}

void HighGuiImageWindow::Place(const std::string& name, QSize imageSize) {
  QWidget* window = WindowNamed(name);
  if (window == nullptr) return;
  // Not framed by the window manager yet: its frame will be like the
  // anchor's. With GUI_NORMAL the window is exactly the image's size.
  const QSize frame = FrameSizeLike(anchor_, imageSize);
  const QRect freeArea = FreeAreaOf(anchor_ != nullptr ? anchor_ : window);
  QPoint place;
  if (lastPlace_) {
    place = KeepInside(*lastPlace_, frame, freeArea);
  } else if (anchor_ != nullptr) {
    const PairPlacement pair = PlaceBeside(anchor_->frameGeometry(), frame, freeArea);
    // The anchor makes room where the screen holds the two only so.
    if (pair.anchor != anchor_->frameGeometry().topLeft()) anchor_->move(pair.anchor);
    place = pair.window;
  } else {
    return;
  }
  // HighGUI has mapped the window already: it is moved where it stands.
  window->move(place);
}

void HighGuiImageWindow::KeepOnScreen(const std::string& name, QSize imageSize) {
  QWidget* window = WindowNamed(name);
  // Only a window that changes its size can leave the screen; one being
  // mapped is left to the window manager.
  if (window == nullptr || !window->isVisible() || window->size() == imageSize) return;
  // Qt does not learn the frame that the window manager put around a
  // HighGUI window; it will be like the main dialog's.
  const QRect frame = window->frameGeometry();
  const QSize frameSize = frame.size() != window->size()
                              ? imageSize + (frame.size() - window->size())
                              : FrameSizeLike(anchor_, imageSize);
  // Some window managers (openbox) put a frame moved by Qt where Qt asked
  // for the window inside it, the frame's margins off; room for them is kept
  // once more, so that the window stays on the screen either way.
  const QSize margins = frameSize - imageSize;
  const QPoint place = KeepInside(frame.topLeft(), frameSize + margins, FreeAreaOf(window));
  if (place != frame.topLeft()) window->move(place);
}

std::optional<QPoint> HighGuiImageWindow::ToScreen(const std::string& name, cv::Point at) const {
  QWidget* window = WindowNamed(name);
  if (window == nullptr || !window->isVisible()) return std::nullopt;
  // The canvas is shown unscaled from the top-left corner of the view.
  auto* view = window->findChild<QGraphicsView*>();
  if (view == nullptr) return std::nullopt;
  return view->viewport()->mapToGlobal(QPoint(at.x, at.y));
}

void HighGuiImageWindow::RememberPlace(const std::string& name) {
  if (QWidget* window = WindowNamed(name)) lastPlace_ = window->frameGeometry().topLeft();
}

void HighGuiImageWindow::Close(const std::string& name) {
  // A window made ahead and never shown stood nowhere.
  if (prepared_ == name) {
    prepared_.clear();
  } else {
    RememberPlace(name);
  }
  try {
    cv::destroyWindow(name);
  } catch (const cv::Exception&) {
    // No such window: nothing to close.
  }
}

void HighGuiImageWindow::SetTitle(const std::string& name, const std::string& title) {
  try {
    if (cvGetWindowHandle(name.c_str()) == nullptr) return;
    cv::setWindowTitle(name, title);
  } catch (const cv::Exception&) {
    // No window system to ask: there is no title to set.
  }
}

void HighGuiImageWindow::CloseAll() {
  prepared_.clear();
  try {
    cv::destroyAllWindows();
  } catch (const cv::Exception&) {
    // No window system left to ask: nothing is open.
  }
}

void HighGuiImageWindow::TakeBackFocus(const std::string& name) {
  QWidget* window = WindowNamed(name);
  if (window == nullptr || !window->isVisible()) return;
  // Just after a dialog closed, Qt may know of no active window yet: the
  // window manager has not said where the focus went.
  if (QApplication::activeWindow() == window) return;
  window->activateWindow();
}

void HighGuiImageWindow::SetPointerShape(const std::string& name, Qt::CursorShape shape) {
  QWidget* window = WindowNamed(name);
  auto* view = window != nullptr ? window->findChild<QGraphicsView*>() : nullptr;
  if (view == nullptr || view->viewport()->cursor().shape() == shape) return;
  view->viewport()->setCursor(shape);
}

}  // namespace veld
