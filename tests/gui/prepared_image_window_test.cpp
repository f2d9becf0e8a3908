// The image window made ahead, while the user chooses the first page: nothing
// of it reaches the screen until the first page is shown, and then it is the
// window a fresh one would have been, in the same place, of the same size,
// with the same pixels.
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "gui/gui_driver.h"
#include "gui/main_dialog_fixture.h"
#include "gui/x_map_state.h"
#include "support/temp_dir.h"
#include "toolkit/highgui_image_window.h"
#include "views/image_window.h"

namespace veld {
namespace {

void NoMouse(int, int, int, int, void*) {}

// The top-level widget HighGUI made for the image window, shown or not.
QWidget* AnyImageWindow() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->isWindow() && top->objectName() == QLatin1String(kImageWindowName)) return top;
  }
  return nullptr;
}

// Where a shown window stands and what it shows.
struct Shown {
  QRect geometry;
  QImage pixels;
  QString title;
};

// An anchor as the main dialog is one: shown, with room beside it.
class PreparedImageWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    anchor_.resize(380, 250);
    anchor_.move(100, 100);
    anchor_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&anchor_));
    picture_ = testing::MakePage(600, 800, cv::Scalar(30, 90, 200));
  }
  void TearDown() override {
    HighGuiImageWindow(&NoMouse, nullptr).CloseAll();
    gui::Pump(50);
  }

  // Shows the picture through `window`, waits until it is on the screen.
  Shown ShowThrough(HighGuiImageWindow& window) {
    EXPECT_TRUE(window.Show(kImageWindowName, picture_).ok());
    QWidget* shown = gui::ImageWindow();
    if (shown == nullptr) {
      ADD_FAILURE() << "the image window is not shown";
      return {};
    }
    EXPECT_TRUE(QTest::qWaitForWindowExposed(shown));
    // HighGUI lays its window out after imshow.
    const QSize size(picture_.cols, picture_.rows);
    EXPECT_TRUE(gui::WaitUntil([&] { return shown->size() == size; }, 30000));
    gui::Pump(50);
    EXPECT_TRUE(gui::IsViewableOnServer(shown->winId()));
    return {shown->geometry(), gui::ImageViewPixels(), shown->windowTitle()};
  }

  // What a window made at its first Show shows, and where; closed again.
  Shown FreshWindowShown() {
    HighGuiImageWindow fresh(&NoMouse, nullptr);
    fresh.SetAnchor(&anchor_);
    const Shown shown = ShowThrough(fresh);
    fresh.CloseAll();
    gui::Pump(50);
    return shown;
  }

  QDialog anchor_;
  cv::Mat picture_;
};

TEST_F(PreparedImageWindowTest, NothingIsMappedUntilTheFirstShowWhichShowsWhatAFreshWindowShows) {
  const Shown expected = FreshWindowShown();
  ASSERT_FALSE(expected.pixels.isNull());
  ASSERT_EQ(AnyImageWindow(), nullptr);

  gui::MapWatch maps;
  HighGuiImageWindow prepared(&NoMouse, nullptr);
  prepared.SetAnchor(&anchor_);
  prepared.Prepare(kImageWindowName);
  QWidget* made = AnyImageWindow();
  ASSERT_NE(made, nullptr) << "the window is made ahead";
  ASSERT_NE(made->windowHandle(), nullptr) << "with its window system's window";
  const WId id = made->winId();
  gui::Pump(200);  // what the window system would be asked, it has been asked
  EXPECT_TRUE(made->isHidden());
  EXPECT_EQ(gui::ImageWindow(), nullptr) << "no shown image window before a page";
  EXPECT_FALSE(made->windowHandle()->isExposed());
  EXPECT_FALSE(gui::IsViewableOnServer(id));
  EXPECT_FALSE(maps.SawMapOf(id)) << "never mapped, not even for a moment";

  const Shown got = ShowThrough(prepared);
  EXPECT_EQ(gui::ImageWindow(), made) << "the window made ahead is the one shown";
  EXPECT_EQ(got.geometry, expected.geometry) << "placed beside the anchor as a fresh one";
  EXPECT_EQ(got.title, expected.title);
  EXPECT_EQ(got.pixels, expected.pixels);
  EXPECT_TRUE(maps.SawMapOf(id));
}

TEST_F(PreparedImageWindowTest, AWindowMadeAheadAndClosedUnshownLeavesNoPlaceAndAShownOneStays) {
  const Shown expected = FreshWindowShown();

  HighGuiImageWindow window(&NoMouse, nullptr);
  window.SetAnchor(&anchor_);
  window.Prepare(kImageWindowName);
  ASSERT_NE(AnyImageWindow(), nullptr);
  // Closed before any page was shown (the images closed, the tool ending).
  window.Close(kImageWindowName);
  gui::Pump(50);
  EXPECT_EQ(AnyImageWindow(), nullptr);
  // It stood nowhere: the next window opens beside the anchor, not where
  // the hidden one was kept.
  const Shown again = ShowThrough(window);
  EXPECT_EQ(again.geometry, expected.geometry);

  // Made ahead once more while a window is shown: the shown one stays.
  QWidget* shown = gui::ImageWindow();
  ASSERT_NE(shown, nullptr);
  window.Prepare(kImageWindowName);
  gui::Pump(50);
  EXPECT_EQ(gui::ImageWindow(), shown);
  EXPECT_EQ(shown->geometry(), again.geometry);
}

// HighGUI handles the events that wait while it makes the window, and a
// user's open may be among them (a key pressed as the main dialog came up):
// the page it shows reaches the screen once the window is made, beside the
// anchor as a fresh window would.
TEST_F(PreparedImageWindowTest, AShowAmongTheEventsHandledWhileTheWindowIsMadeIsMadeAfter) {
  const Shown expected = FreshWindowShown();

  HighGuiImageWindow window(&NoMouse, nullptr);
  window.SetAnchor(&anchor_);
  bool shownWhileMade = false;
  QTimer::singleShot(0, [&] {
    shownWhileMade = AnyImageWindow() != nullptr;
    EXPECT_TRUE(window.Show(kImageWindowName, picture_).ok());
  });
  window.Prepare(kImageWindowName);
  gui::Pump(50);  // the open, if HighGUI did not handle it
  if (!shownWhileMade) GTEST_SKIP() << "HighGUI handled no event while it made the window";
  QWidget* shown = gui::ImageWindow();
  ASSERT_NE(shown, nullptr) << "the page shown during the making is on the screen";
  const Shown got = ShowThrough(window);
  EXPECT_EQ(got.geometry, expected.geometry);
  EXPECT_EQ(got.pixels, expected.pixels);
}

// The main dialog makes the image window once it is on the screen, hidden;
// its first page shows it.
TEST_F(MainDialogTest, TheImageWindowIsMadeHiddenOnceTheDialogIsPaintedAndShownByTheFirstPage) {
  ASSERT_TRUE(gui::WaitUntil([] { return AnyImageWindow() != nullptr; }, 30000))
      << "the image window is made while the user chooses a page";
  QWidget* made = AnyImageWindow();
  EXPECT_TRUE(made->isHidden());
  EXPECT_EQ(gui::ImageWindow(), nullptr);
  EXPECT_FALSE(gui::IsViewableOnServer(made->winId()));

  OpenImage(dir_.WriteImage("page.jpg", testing::MakePage(1240, 1754, cv::Scalar(0, 0, 255))));
  ASSERT_EQ(gui::ImageWindow(), made);
  EXPECT_TRUE(gui::IsViewableOnServer(made->winId()));
  EXPECT_EQ(made->size(), QSize(600, 800));
}

}  // namespace
}  // namespace veld
