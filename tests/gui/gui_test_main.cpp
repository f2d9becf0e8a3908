// One application object for all GUI tests of a process, created before any
// HighGUI call as in the tool itself.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/cveld_app.h"

namespace {

// What a message box left open says, to tell which one it is.
std::string MessageText(QWidget* modal) {
  auto* box = qobject_cast<QMessageBox*>(modal);
  return box == nullptr ? std::string() : ": " + box->text().toStdString();
}

// A test that leaves a modal dialog open would wait in it forever. After a
// while the watchdog fails the test and closes every modal dialog, so that
// the run goes on and says where it stuck.
class ModalWatchdog : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    timer_ = new QTimer();
    timer_->setSingleShot(false);
    QObject::connect(timer_, &QTimer::timeout, [timer = timer_] {
      if (timer->interval() == kKeepClosing && ++closings_ > 10) {
        // The test keeps opening dialogs: stop here rather than at the time-out.
        std::fprintf(stderr, "the test does not end; stopping it\n");
        std::_Exit(1);
      }
      if (timer->interval() != kKeepClosing) {
        QWidget* modal = QApplication::activeModalWidget();
        ADD_FAILURE() << "the test still waits after 45 s: a modal dialog was left open: "
                      << (modal ? modal->metaObject()->className() : "none") << " \""
                      << (modal ? modal->windowTitle().toStdString() : "") << "\" visible "
                      << (modal && modal->isVisible()) << MessageText(modal);
        timer->start(kKeepClosing);  // a command may open one dialog after another
      }
      for (int i = 0; i < 20; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) break;
        modal->close();
        QApplication::processEvents();
      }
    });
    closings_ = 0;
    timer_->start(45000);
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    delete timer_;
    timer_ = nullptr;
  }

 private:
  static constexpr int kKeepClosing = 500;  // ms
  QTimer* timer_ = nullptr;
  static inline int closings_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no display.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  veld::CVELDApp app(argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new ModalWatchdog);
  return RUN_ALL_TESTS();
}
