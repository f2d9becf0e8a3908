#include "toolkit/screen_area.h"

#include <algorithm>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace veld {

namespace {

// Twice a frame on each side and a title bar, as window managers draw them:
// a window moved to fit may land its frame's margins off where it was put.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 48;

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
