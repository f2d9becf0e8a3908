// One application object for all GUI tests of a process, created before any
// HighGUI call as in the tool itself.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/cveld_app.h"

namespace {

// A test that leaves a modal dialog open would wait in it forever. After a
// while the watchdog fails the test and closes every modal dialog, so that
// the run goes on and says where it stuck.
class ModalWatchdog : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    timer_ = new QTimer();
    timer_->setSingleShot(false);
    QObject::connect(timer_, &QTimer::timeout, [timer = timer_] {
      if (timer->interval() != kKeepClosing) {
        ADD_FAILURE() << "the test still waits after 45 s: a modal dialog was left open";
        timer->start(kKeepClosing);  // a command may open one dialog after another
      }
      for (int i = 0; i < 20; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) break;
        modal->close();
        QApplication::processEvents();
      }
    });
    timer_->start(45000);
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    delete timer_;
    timer_ = nullptr;
  }

 private:
  static constexpr int kKeepClosing = 500;  // ms
  QTimer* timer_ = nullptr;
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
