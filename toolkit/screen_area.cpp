#include "toolkit/screen_area.h"

#include <algorithm>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace veld {

namespace {

// A frame on each side and a title bar, as window managers draw them.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 40;

}  // namespace

cv::Size FreeScreenArea(const QString& windowName) {
  QScreen* screen = QGuiApplication::primaryScreen();
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->objectName() == windowName && top->isVisible() && top->screen() != nullptr) {
      screen = top->screen();
    }
  }
  if (screen == nullptr) return cv::Size(0, 0);
  const QRect free = screen->availableGeometry();
  return cv::Size(std::max(0, free.width() - kFrameWidth),
                  std::max(0, free.height() - kFrameHeight));
}

}  // namespace veld
