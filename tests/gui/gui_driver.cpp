#include "gui/gui_driver.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>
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
  // A person presses keys in the window in front: shortcuts such as a
  // button's Alt+letter answer only there, and a dialog just shown may not
  // be in front yet on a loaded machine.
  QWidget* window = widget->window();
  if (!window->isActiveWindow()) {
    window->activateWindow();
    static_cast<void>(QTest::qWaitForWindowActive(window, 30000));
  }
  QTest::keyClick(window->windowHandle(), key, modifiers);
}

std::shared_ptr<bool> OnNextModal(std::function<void(QWidget*)> action, int timeoutMs) {
  auto done = std::make_shared<bool>(false);
  // Only a dialog that was not on screen when this was armed counts: the main
  // dialog (window-modal) and a closing file dialog are not "next". Guarded
  // pointers, because a dialog built later at the address of a closed one
  // (a file dialog on the stack, once per image) is new all the same.
  std::vector<QPointer<QWidget>> onScreen;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->isVisible()) onScreen.emplace_back(top);
  }
  auto* poll = new QTimer(qApp);
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  QObject::connect(poll, &QTimer::timeout, [=]() {
    QWidget* modal = QApplication::activeModalWidget();
    const bool isNew = modal != nullptr && modal->isVisible() &&
                       std::none_of(onScreen.begin(), onScreen.end(),
                                    [&](const QPointer<QWidget>& w) { return w == modal; });
    if (isNew) {
      poll->stop();
      poll->deleteLater();
      const bool exposed = QTest::qWaitForWindowExposed(modal);
      static_cast<void>(exposed);  // act even on a dialog the server is slow to map
      action(modal);
      *done = true;
    } else if (clock->elapsed() > timeoutMs) {
      poll->stop();
      poll->deleteLater();
      ADD_FAILURE() << "no new dialog appeared within " << timeoutMs << " ms";
    }
  });
  poll->start(20);
  return done;
}

void ChooseFile(QWidget* fileDialog, const QString& path) {
  auto* name = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  auto* buttons = fileDialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  if (name == nullptr || buttons == nullptr) {
    ADD_FAILURE() << "not a file dialog";
    return;
  }
  QPushButton* accept = nullptr;
  for (QAbstractButton* button : buttons->buttons()) {
    if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) {
      accept = qobject_cast<QPushButton*>(button);
    }
  }
  // The name field's completion list pops up, or not, depending on how far
  // the dialog has listed the folder in the background, and then takes keys
  // meant for the field: the tests type a whole path and need no completion.
  name->setCompleter(nullptr);
  name->setFocus();
  // Typing into the focused field takes the name offered at first out of the
  // list's selection; the field may lack the window system's focus here, so
  // the selection is cleared as typing would clear it. Otherwise the list
  // would put the offered name back over the typed one.
  if (auto* list = fileDialog->findChild<QAbstractItemView*>(QStringLiteral("listView"))) {
    if (list->selectionModel() != nullptr) list->selectionModel()->clearSelection();
  }
  // The whole path at once: typed key by key into a window that has not got
  // the focus yet, the dialog would select each folder on the way in its list
  // and keep it selected, and then open that folder instead of the file.
  name->setText(path);
  // The dialog lists the folder in the background and, when it is done, may
  // put the selection of its list into the name field. So the name goes in
  // right before the click, with no events between that could replace it.
  for (int attempt = 0; attempt < 20 && fileDialog->isVisible(); ++attempt) {
    if (QApplication::activeModalWidget() != fileDialog) break;
    // Setting the text anew makes the dialog look at the name again: its
    // button can be left disabled by a look taken while it was still listing.
    // Not by way of the empty text: that names the dialog's folder, which the
    // dialog then selects in its list and keeps selected beside the file
    // while the field has no focus (a person's typing has it). A slash after
    // the path names nothing.
    name->setText(path + QLatin1Char('/'));
    name->setText(path);
    if (accept != nullptr && accept->isEnabled()) Click(accept);
    WaitUntil([&] { return !fileDialog->isVisible(); }, 200);
  }
  if (fileDialog->isVisible() && QApplication::activeModalWidget() == fileDialog) {
    ADD_FAILURE() << "the file dialog did not take " << path.toStdString()
                  << "; its name field holds " << name->text().toStdString() << ", its button is "
                  << (accept && accept->isEnabled() ? "enabled" : "disabled");
  }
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
