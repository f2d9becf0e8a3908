// The main dialog and the image window, driven through the real file dialog,
// message boxes and HighGUI window.
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "app/cveld_app.h"
#include "app/cveld_dlg.h"
#include "gui/dialog_steps.h"
#include "gui/gui_driver.h"
#include "gui/main_dialog_fixture.h"
#include "model/product_info.h"
#include "support/regions.h"
#include "support/temp_dir.h"

namespace veld {
namespace {

using gui::Click;
using gui::OnNextModal;
using testing::MakePage;
using testing::TempDir;

TEST_F(MainDialogTest, StartsWithFourButtonsAndOpenXmlDisabled) {
  EXPECT_EQ(dialog_->windowTitle(), "VELD");
  const struct {
    int id;
    const char* text;
    bool enabled;
  } buttons[] = {
      {kIdOpenImageFile, "OpenImageFile", true},
      {kIdOpenXml, "OpenXML", false},
      {kIdSaveXml, "SaveXML and Close Image Window", true},
      {kIdExit, "Exit", true},
  };
  for (const auto& b : buttons) {
    QPushButton* button = Button(*dialog_, b.id);
    ASSERT_NE(button, nullptr) << b.text;
    EXPECT_EQ(button->text(), b.text);
    EXPECT_EQ(button->isEnabled(), b.enabled) << b.text;
    EXPECT_TRUE(button->isVisible()) << b.text;
    // No default button: only the button with the focus answers Enter.
    EXPECT_TRUE(!button->isDefault() || button == dialog_->focusWidget()) << b.text;
  }
  const Qt::WindowFlags flags = dialog_->windowFlags();
  EXPECT_FALSE(flags & Qt::WindowCloseButtonHint) << "no close box";
  EXPECT_FALSE(flags & Qt::WindowSystemMenuHint) << "no system menu";
  EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(dialog_->windowIcon().isNull());
  EXPECT_EQ(dialog_->focusWidget(), Button(*dialog_, kIdOpenImageFile)) << "the first control";
  EXPECT_EQ(gui::ImageWindow(), nullptr);
}

TEST_F(MainDialogTest, FileDialogOffersJpegFirstAndCancellingStillEnablesOpenXml) {
  QStringList filters;
  QString selected;
  OpenImage([&](QFileDialog* d) {
    filters = gui::FileTypes(d);
    selected = gui::ShownFileType(d);
    gui::PressKey(d, Qt::Key_Escape);
  });
  EXPECT_EQ(filters, QStringList({"jpeg(*.jpg)", "All files(*.*)"}));
  EXPECT_EQ(selected, "jpeg(*.jpg)");
  EXPECT_TRUE(Button(*dialog_, kIdOpenXml)->isEnabled());
  EXPECT_TRUE(Grid().empty());
  EXPECT_EQ(gui::ImageWindow(), nullptr);
}

TEST_F(MainDialogTest, CancellingTheOpenOfAnotherImageKeepsEveryRegion) {
  OpenImage(dir_.WriteImage("a.jpg", MakePage(1200, 1600, cv::Scalar(0, 0, 200))));
  // A pending corner, on a page that has a region.
  document_.AddRegion(0, Region{"table", "", testing::Corners(100, 100, 500, 500)});
  dialog_->marker().ShowRegions();
  ClickCanvas(Qt::RightButton, 300, 300);
  ASSERT_EQ(dialog_->marker().state(), kNewRegionPending);
  OpenImage([&](QFileDialog* d) { gui::PressKey(d, Qt::Key_Escape); });
  EXPECT_EQ(Grid().size(), 1);
  ASSERT_EQ(document_.page(0).regions.size(), 1u) << "a cancel changes nothing";
  EXPECT_EQ(document_.page(0).regions[0].regionPoints, testing::Corners(100, 100, 500, 500));
  EXPECT_EQ(dialog_->marker().state(), kNewRegionPending) << "nor the pending corner";
}

TEST_F(MainDialogTest, OneThenThreeImagesAreTiledAndShownUnscaled) {
  const std::string first = dir_.WriteImage("first page.jpg", MakePage(1240, 1754, cv::Scalar(0, 0, 255)));
  const std::string second = dir_.WriteImage("second.jpg", MakePage(800, 1000, cv::Scalar(255, 0, 0)));
  const std::string third = dir_.WriteImage("third.jpg", MakePage(2480, 3508, cv::Scalar(0, 255, 0)));

  OpenImage(first);
  QWidget* window = gui::ImageWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->objectName(), "image") << "the window is found by its name";
  EXPECT_EQ(window->windowTitle().toStdString(),
            "image: first page.jpg - 0 regions - right click: first corner of a new box; "
            "left click on a region: select");
  EXPECT_EQ(window->size(), QSize(600, 800));
  EXPECT_EQ(Grid().imageNames, (std::vector<std::string>{"first page.jpg"}));
  EXPECT_TRUE(Button(*dialog_, kIdOpenXml)->isEnabled());

  OpenImage(second);
  OpenImage(third);
  window = gui::ImageWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->size(), QSize(600, 798));
  EXPECT_EQ(Grid().size(), 3);
  EXPECT_EQ(Grid().imageWidths, (std::vector<int>{1240, 800, 2480}));
  // One window pixel per canvas pixel: the view shows the canvas itself.
  const cv::Mat shown = ShownCanvas();
  ASSERT_EQ(shown.size(), cv::Size(600, 798));
  EXPECT_EQ(cv::norm(shown, Grid().canvas, cv::NORM_INF), 0.0);
}

TEST_F(MainDialogTest, AFileThatIsNoImageIsReportedByNameAndChangesNothing) {
  OpenImage(dir_.WriteImage("good.jpg", MakePage(300, 400, cv::Scalar(0, 0, 255))));
  const cv::Mat canvasBefore = Grid().canvas;
  Canvas().regions.push_back(Region{"title", "0", {{5, 5}}});

  const std::string broken = dir_.WriteBytes("scan 7.jpg", "\xFF\xD8\xFF\xE0 cut short");
  QString message;
  OpenImage([&](QFileDialog* d) {
    auto box = OnNextModal([&](QWidget* modal) {
      auto* messageBox = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(messageBox, nullptr) << "a message box tells the user";
      message = messageBox->text();
      Click(messageBox->button(QMessageBox::Ok));
    });
    gui::ChooseFile(d, QString::fromStdString(broken));
  });
  EXPECT_TRUE(message.contains(QString::fromStdString(broken))) << message.toStdString();
  EXPECT_EQ(Grid().size(), 1);
  EXPECT_EQ(Grid().canvas.data, canvasBefore.data);
  EXPECT_TRUE(Canvas().regions.empty()) << "the reset still runs";
  EXPECT_TRUE(Button(*dialog_, kIdOpenXml)->isEnabled());
  ASSERT_NE(gui::ImageWindow(), nullptr) << "the window stays as it was";
  EXPECT_EQ(cv::norm(ShownCanvas(), canvasBefore, cv::NORM_INF), 0.0);
}

TEST_F(MainDialogTest, AnImageWindowClosedByTheUserComesBackWithTheNextImage) {
  OpenImage(dir_.WriteImage("a.jpg", MakePage(300, 400, cv::Scalar(0, 0, 255))));
  QWidget* window = gui::ImageWindow();
  ASSERT_NE(window, nullptr);
  window->close();  // what the window's own close box does
  ASSERT_TRUE(gui::WaitUntil([] { return gui::ImageWindow() == nullptr; }));

  OpenImage(dir_.WriteImage("b.jpg", MakePage(300, 400, cv::Scalar(255, 0, 0))));
  ASSERT_NE(gui::ImageWindow(), nullptr);
  EXPECT_EQ(gui::ImageWindow()->size(), QSize(600, 800));
  EXPECT_EQ(cv::norm(ShownCanvas(), Grid().canvas, cv::NORM_INF), 0.0);
}

TEST_F(MainDialogTest, CtrlOCtrlShiftOAndCtrlSOpenTheirDialogs) {
  // Each key opens its command's file dialog, told apart by its file types
  // and its title; each is cancelled.
  QString types, title;
  const auto press = [&](Qt::KeyboardModifiers modifiers, Qt::Key key) {
    types.clear();
    title.clear();
    // The keys belong to the main dialog as the active window, which a
    // person's click on it makes it (the image window may have been last).
    dialog_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
    auto handled = OnNextModal([&](QWidget* d) {
      types = gui::FileTypes(d).join(" | ");
      title = d->windowTitle();
      gui::PressKey(d, Qt::Key_Escape);
    });
    gui::PressKey(dialog_.get(), key, modifiers);
    ASSERT_TRUE(gui::WaitUntil([&] { return *handled; })) << "no dialog after the key";
    gui::Pump(50);
  };

  // OpenXML is disabled at first: its key does nothing, so the first dialog
  // to come is the one of Ctrl+O.
  ASSERT_FALSE(Button(*dialog_, kIdOpenXml)->isEnabled());
  dialog_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
  gui::PressKey(dialog_.get(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
  press(Qt::ControlModifier, Qt::Key_O);
  EXPECT_EQ(types.toStdString(), "jpeg(*.jpg) | All files(*.*)");
  EXPECT_TRUE(Button(*dialog_, kIdOpenXml)->isEnabled()) << "as after a click on the button";

  OpenImage(dir_.WriteImage("a.jpg", MakePage(300, 400, cv::Scalar(0, 0, 255))));
  press(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_O);
  EXPECT_EQ(types.toStdString(), "xml(*.xml) | All files(*.*)");

  // Ctrl+S saves in place: with nothing changed it asks nothing; a page
  // never saved is asked for once, and the images stay open.
  dialog_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
  gui::PressKey(dialog_.get(), Qt::Key_S, Qt::ControlModifier);
  gui::Pump(100);
  EXPECT_EQ(QApplication::activeModalWidget(), dialog_.get()) << "nothing to save, nothing asked";
  document_.AddRegion(0, Region{"table", "", {{10, 10}, {90, 10}, {90, 90}, {10, 90}}});
  press(Qt::ControlModifier, Qt::Key_S);
  EXPECT_EQ(types.toStdString(), "MyType Files (*.xml) | All Files (*.*) | PAGE XML (*.xml)");
  EXPECT_EQ(title.toStdString(), "Save the annotations of a.jpg");
  EXPECT_NE(gui::ImageWindow(), nullptr) << "the images stay open";
  EXPECT_TRUE(Button(*dialog_, kIdOpenXml)->isEnabled());
  EXPECT_EQ(document_.page(0).regions.size(), 1u) << "a cancelled save drops nothing";
  EXPECT_TRUE(document_.anyChanged());
  EXPECT_TRUE(dialog_->isVisible());
}

TEST_F(MainDialogTest, ExitWithNoImageWindowOpenIsSafe) {
  Click(Button(*dialog_, kIdExit));
  EXPECT_FALSE(dialog_->isVisible());
}

TEST_F(MainDialogTest, AboutCommandOpensTheAboutBox) {
  QString title;
  QStringList texts;
  auto handled = OnNextModal([&](QWidget* modal) {
    title = modal->windowTitle();
    // What it says, each line whole within its label and the box.
    for (QLabel* label : modal->findChildren<QLabel*>()) {
      if (label->text().isEmpty()) continue;
      texts << label->text();
      EXPECT_LE(label->sizeHint().width(), label->width()) << label->text().toStdString();
      EXPECT_LE(label->geometry().right(), modal->width()) << label->text().toStdString();
    }
    auto* ok = modal->findChild<QPushButton*>(QStringLiteral("okButton"));
    ASSERT_NE(ok, nullptr);
    Click(ok);
  });
  dialog_->OnSysCommand(kIdmAboutBox, 0);
  ASSERT_TRUE(*handled);
  EXPECT_EQ(title, "About VELD");
  // The version that --version prints, and where to report bugs.
  EXPECT_TRUE(texts.contains(QString("VELD, Version ") + kProductVersion)) << texts.join('|').toStdString();
  EXPECT_TRUE(texts.contains(QString("Report bugs to ") + kBugAddress)) << texts.join('|').toStdString();

  // Other system commands open nothing: the call returns at once, with no
  // dialog to close.
  dialog_->OnSysCommand(0xF060, 0);
  EXPECT_EQ(QApplication::activeModalWidget(), dialog_.get());
}

// The whole start-up path of the tool: the main dialog runs modally, an image
// is opened in it, and Escape closes the image window and ends the dialog.
TEST(Application, EscapeClosesTheImageWindowAndEndsTheMainDialog) {
  auto* app = static_cast<CVELDApp*>(QApplication::instance());
  TempDir dir;
  const std::string page = dir.WriteImage("page.jpg", MakePage(640, 900, cv::Scalar(0, 0, 255)));
  bool sawImageWindow = false;
  bool openXmlStartedDisabled = false;
  bool endedByEscape = false;

  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(gui::WaitUntil([] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == "VELD" && w->isVisible()) return true;
      return false;
    }));
    CVELDDlg* main = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<CVELDDlg*>(w)) main = d;
    ASSERT_NE(main, nullptr);
    openXmlStartedDisabled = !main->GetDlgItem(kIdOpenXml)->isEnabled();
    auto handled = OnNextModal([&](QWidget* d) {
      gui::ChooseFile(d, QString::fromStdString(page));
    });
    Click(main->GetDlgItem(kIdOpenImageFile));
    gui::Pump(150);
    // The image window takes clicks while the main dialog runs its loop.
    if (*handled && gui::ImageWindow() != nullptr) {
      QWidget* view = gui::ImageView();
      PressCounter presses;
      view->installEventFilter(&presses);
      Click(view, Qt::RightButton, QPoint(100, 100));
      Click(view, Qt::LeftButton, QPoint(200, 300));
      view->removeEventFilter(&presses);
      sawImageWindow = presses.count == 2;
    }
    gui::PressKey(main, Qt::Key_Escape);
    // Escape itself ends the dialog, not the watchdog's closing of it later.
    endedByEscape = !main->isVisible();
  });
  app->InitInstance();
  gui::Pump(50);
  EXPECT_TRUE(endedByEscape);
  EXPECT_TRUE(openXmlStartedDisabled);
  EXPECT_TRUE(sawImageWindow);
  EXPECT_EQ(gui::ImageWindow(), nullptr);
  EXPECT_EQ(app->document().pageCount(), 1);
}

}  // namespace
}  // namespace veld
