#include "gui/gui_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

namespace veld::gui {

void Pump(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QTest::qSleep(5);
  }
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > timeoutMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QTest::qSleep(5);
  }
  return true;
}

void Click(QWidget* widget, Qt::MouseButton button, QPoint pos) {
  QWidget* top = widget->window();
  QWindow* window = top->windowHandle();
  const QPoint local = pos.isNull() ? widget->rect().center() : pos;
  const QPoint inWindow = widget->mapTo(top, local);
  // The QWindow overloads go through the same modality checks as real input.
  QTest::mousePress(window, button, Qt::NoModifier, inWindow);
  QTest::mouseRelease(window, button, Qt::NoModifier, inWindow);
}

void Release(QWidget* widget, Qt::MouseButton button, QPoint pos) {
  QWidget* top = widget->window();
  QTest::mouseRelease(top->windowHandle(), button, Qt::NoModifier, widget->mapTo(top, pos));
}

void PressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QTest::keyClick(widget->window()->windowHandle(), key, modifiers);
}

std::shared_ptr<bool> OnNextModal(std::function<void(QWidget*)> action, int timeoutMs) {
  auto done = std::make_shared<bool>(false);
  // A guarded pointer: a dialog built later at the same address as a closed
  // one (a file dialog on the stack, opened once per image) still counts as new.
  QPointer<QWidget> before = QApplication::activeModalWidget();
  auto* poll = new QTimer(qApp);
  auto* clock = new QElapsedTimer();
  clock->start();
  QObject::connect(poll, &QTimer::timeout, [=]() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && (before.isNull() || modal != before) && modal->isVisible()) {
      poll->stop();
      poll->deleteLater();
      delete clock;
      const bool exposed = QTest::qWaitForWindowExposed(modal);
      static_cast<void>(exposed);  // act even on a dialog the server is slow to map
      action(modal);
      *done = true;
    } else if (clock->elapsed() > timeoutMs) {
      poll->stop();
      poll->deleteLater();
      delete clock;
    }
  });
  poll->start(20);
  return done;
}

void ChooseFile(QWidget* fileDialog, const QString& path) {
  auto* name = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (name == nullptr) return;
  name->setFocus();
  name->clear();
  QTest::keyClicks(name, path);
  QTest::keyClick(name, Qt::Key_Return);
}

QWidget* ImageWindow() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->objectName() == QLatin1String("image") && top->isVisible()) return top;
  }
  return nullptr;
}

QWidget* ImageView() {
  QWidget* window = ImageWindow();
  if (window == nullptr) return nullptr;
  auto* view = window->findChild<QGraphicsView*>();
  return view == nullptr ? nullptr : view->viewport();
}

QImage ImageViewPixels() {
  QWidget* view = ImageView();
  if (view == nullptr) return QImage();
  return view->grab().toImage().convertToFormat(QImage::Format_RGB888);
}

}  // namespace veld::gui
