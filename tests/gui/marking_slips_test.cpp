// The slips a person makes while marking, through the real image window, the
// real type dialog and the real main dialog: a double click, a corner left
// pending, a box dragged across pages or into an empty cell, Escape, Cancel,
// the close box. None of them may add, change or hide a region.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "gui/close_box.h"
#include "gui/main_dialog_fixture.h"
#include "views/draw_regions.h"
#include "marking/region_marker.h"
#include "support/regions.h"

namespace veld {
namespace {

using testing::Corners;
using testing::MakePage;
using Points = std::vector<cv::Point>;

class MarkingSlipsTest : public MainDialogTest {
 protected:
  void SetUp() override {
    MainDialogTest::SetUp();
    OpenPages(2);
  }

  // Opens pages until `count` are open; two pages make one column of two
  // 600 x 400 cells.
  void OpenPages(int count) {
    static const cv::Size sizes[] = {{1200, 900}, {800, 1000}, {640, 480}, {500, 700}, {900, 900}};
    while (Grid().size() < count) {
      const int m = Grid().size();
      OpenImage(dir_.WriteImage("page" + std::to_string(m) + ".jpg",
                                MakePage(sizes[m].width, sizes[m].height,
                                         cv::Scalar(40 + 40 * m, 200 - 30 * m, 90))));
    }
    ASSERT_NE(gui::ImageView(), nullptr);
  }

  void Mark(int x1, int y1, int x2, int y2, int type) {
    ClickCanvas(Qt::RightButton, x1, y1);
    ClickIntoTypeDialog(Qt::RightButton, x2, y2, [&](SelectType* d) { Choose(d, type); });
  }

  // A click after which no dialog may open. One that opens all the same is
  // closed again, so that the test goes on, and fails the test.
  void ClickWithoutDialog(Qt::MouseButton button, int x, int y) {
    bool opened = false;
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal != nullptr && modal != dialog_.get()) {
        opened = true;
        modal->close();
      }
    });
    guard.start(20);
    ClickCanvas(button, x, y);
    gui::Pump(50);
    guard.stop();
    EXPECT_FALSE(opened) << "a dialog opened after the click at " << x << "," << y;
  }

  std::vector<Points> CanvasBoxes() const {
    std::vector<Points> boxes;
    for (const Region& r : Canvas().regions) boxes.push_back(r.regionPoints);
    return boxes;
  }
};

TEST_F(MarkingSlipsTest, ACornerLeftPendingEndsWhenAnotherImageOpens) {
  ClickCanvas(Qt::RightButton, 100, 150);
  ASSERT_EQ(dialog_->marker().state(), kNewRegionPending);
  OpenPages(3);  // nothing unsaved: no question
  ClickWithoutDialog(Qt::RightButton, 200, 100);
  EXPECT_EQ(dialog_->marker().state(), kNewRegionPending) << "a first corner, not a second";
  EXPECT_EQ(dialog_->marker().firstCorner(), cv::Point(200, 100));
  Mark(200, 100, 300, 200, 1);
  EXPECT_EQ(CanvasBoxes(), std::vector<Points>{Corners(200, 100, 300, 200)});
}

TEST_F(MarkingSlipsTest, ASecondCornerOnTheFirstCornersRowOrColumnFinishesNoBox) {
  ClickCanvas(Qt::RightButton, 100, 150);
  ClickWithoutDialog(Qt::RightButton, 100, 150);  // a double click
  ClickWithoutDialog(Qt::RightButton, 300, 150);  // the same row
  ClickWithoutDialog(Qt::RightButton, 100, 250);  // the same column
  EXPECT_EQ(dialog_->marker().state(), kNewRegionPending);
  EXPECT_TRUE(Canvas().regions.empty());
  ClickIntoTypeDialog(Qt::RightButton, 300, 250, [&](SelectType* d) { Choose(d, 13); });
  EXPECT_EQ(CanvasBoxes(), std::vector<Points>{Corners(100, 150, 300, 250)});

  // The same for a re-mark, armed by a double left click inside the box.
  ClickCanvas(Qt::LeftButton, 200, 200);
  ClickCanvas(Qt::LeftButton, 200, 200);
  ASSERT_EQ(dialog_->marker().state(), kRemarkPending);
  ClickWithoutDialog(Qt::LeftButton, 200, 200);
  ClickWithoutDialog(Qt::LeftButton, 400, 200);
  EXPECT_EQ(dialog_->marker().state(), kRemarkPending);
  ClickIntoTypeDialog(Qt::LeftButton, 400, 300, [&](SelectType* d) { Choose(d, 3); });
  EXPECT_EQ(CanvasBoxes(), std::vector<Points>{Corners(200, 200, 400, 300)});
  EXPECT_EQ(Canvas().regions[0].regionType, "title");
}

TEST_F(MarkingSlipsTest, ABoxAcrossTwoPagesEndsAtTheEdgeOfItsFirstPage) {
  Mark(100, 350, 300, 450, 1);
  ASSERT_EQ(CanvasBoxes(), std::vector<Points>{Corners(100, 350, 300, 399)});
  ExpectWindowShowsRegions("the box drawn is the box held");
  // Saved on the first page (1200 x 900 in a 600 x 400 cell), within it.
  ASSERT_EQ(Annotations().size(), 2u);
  EXPECT_EQ(Annotations()[0].regions.at(0).regionPoints, Corners(200, 787, 600, 897));
  EXPECT_TRUE(Annotations()[1].regions.empty());
}

TEST_F(MarkingSlipsTest, AFirstCornerInAnEmptyCellStartsNoBox) {
  OpenPages(5);  // 2 x 3 cells of 300 x 266; the sixth, bottom right, is empty
  const cv::Mat before = ShownCanvas();
  ClickWithoutDialog(Qt::RightButton, 450, 650);
  EXPECT_EQ(dialog_->marker().state(), kIdle);
  EXPECT_EQ(cv::norm(ShownCanvas(), before, cv::NORM_INF), 0.0) << "no corner dot";
  // A box begun on a page and dragged into the empty cell stays on its page.
  Mark(100, 600, 450, 700, 13);
  EXPECT_EQ(CanvasBoxes(), std::vector<Points>{Corners(100, 600, 299, 700)});
  EXPECT_EQ(Annotations().at(4).regions.size(), 1u);
}

TEST_F(MarkingSlipsTest, CancellingTheTypeDialogChangesNothing) {
  Mark(50, 50, 250, 250, 1);
  const std::vector<Points> boxes = CanvasBoxes();
  document_.MarkSaved(0, document_.page(0).file);
  // Escape after a type was clicked, and the dialog's window closed.
  const std::function<void(SelectType*)> cancels[] = {
      [](SelectType* d) {
        ClickType(d, 13);
        gui::PressKey(d, Qt::Key_Escape);
      },
      [](SelectType* d) { d->close(); },
  };
  for (const auto& cancel : cancels) {
    // A new box.
    ClickCanvas(Qt::RightButton, 300, 50);
    ClickIntoTypeDialog(Qt::RightButton, 500, 300, cancel);
    EXPECT_EQ(dialog_->marker().state(), kIdle);
    ExpectWindowShowsRegions("after a cancelled new box");
    // A re-mark of the box.
    ClickCanvas(Qt::LeftButton, 100, 100);
    ClickCanvas(Qt::LeftButton, 60, 60);
    ClickIntoTypeDialog(Qt::LeftButton, 400, 300, cancel);
    EXPECT_EQ(dialog_->marker().state(), kIdle);
    ExpectWindowShowsRegions("after a cancelled re-mark");
    // A retype of the box.
    ClickCanvas(Qt::LeftButton, 100, 100);
    ClickIntoTypeDialog(Qt::MiddleButton, 100, 100, cancel);
    EXPECT_EQ(dialog_->marker().state(), kIdle);
    ExpectWindowShowsRegions("after a cancelled retype");
  }
  EXPECT_EQ(CanvasBoxes(), boxes);
  EXPECT_EQ(Canvas().regions[0].regionType, "paragraph");
  EXPECT_FALSE(document_.anyChanged());
}

TEST_F(MarkingSlipsTest, EscapeInTheImageWindowEndsAPendingMark) {
  Mark(50, 50, 250, 250, 1);
  const struct {
    const char* what;
    std::function<void()> arm;
    bool selectedBetween;  // the innermost first: a re-mark's corner, then its selection
  } cases[] = {
      {"a new box's first corner", [&] { ClickCanvas(Qt::RightButton, 400, 300); }, false},
      {"a selection", [&] { ClickCanvas(Qt::LeftButton, 100, 100); }, false},
      {"a re-mark armed by a double click",
       [&] {
         ClickCanvas(Qt::LeftButton, 100, 100);
         ClickCanvas(Qt::LeftButton, 100, 100);
       },
       true},
  };
  for (const auto& c : cases) {
    c.arm();
    ASSERT_NE(dialog_->marker().state(), kIdle) << c.what;
    if (c.selectedBetween) {
      gui::PressKey(gui::ImageView(), Qt::Key_Escape);
      gui::Pump(30);
      EXPECT_EQ(dialog_->marker().state(), kSelected) << c.what;
    }
    gui::PressKey(gui::ImageView(), Qt::Key_Escape);
    gui::Pump(30);
    EXPECT_EQ(dialog_->marker().state(), kIdle) << c.what;
    ExpectWindowShowsRegions(c.what);
  }
  EXPECT_EQ(CanvasBoxes(), std::vector<Points>{Corners(50, 50, 250, 250)});
  EXPECT_TRUE(dialog_->isVisible()) << "Escape in the image window does not end the tool";
}

TEST_F(MarkingSlipsTest, ACancelledOpenLeavesTheRegionsInTheWindow) {
  Mark(50, 50, 250, 250, 1);
  // Nothing is asked: opening another page drops nothing.
  auto cancelled = gui::OnNextModal([](QWidget* modal) {
    ASSERT_NE(qobject_cast<QFileDialog*>(modal), nullptr) << "the file dialog comes first";
    gui::PressKey(modal, Qt::Key_Escape);
  });
  gui::Click(Button(*dialog_, kIdOpenImageFile));
  gui::Pump(100);
  ASSERT_TRUE(*cancelled);
  EXPECT_EQ(Canvas().regions.size(), 1u);
  ExpectWindowShowsRegions("the window shows the region, as the document holds it");
}

// The close box closes the images; with unsaved regions it asks first.
class CloseBoxTest : public MarkingSlipsTest {
 protected:
  // Presses the close box and answers the question, if one comes, with
  // `answer`; returns whether a question came.
  bool PressCloseBox(QMessageBox::StandardButton answer,
                     const std::function<void()>& afterAnswer = nullptr) {
    QWidget* window = gui::ImageWindow();
    if (window == nullptr) {
      ADD_FAILURE() << "no image window";
      return false;
    }
    bool asked = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || asked) return;
      asked = true;
      texts_ = box->text() + "\n" + box->informativeText();
      if (afterAnswer) afterAnswer();
      gui::Click(box->button(answer));
    });
    watch.start(20);
    gui::PressCloseBox(window->winId());
    gui::Pump(400);
    watch.stop();
    return asked;
  }

  QString texts_;
};

TEST_F(CloseBoxTest, WithNothingUnsavedItClosesTheImages) {
  EXPECT_FALSE(PressCloseBox(QMessageBox::Cancel));
  EXPECT_EQ(gui::ImageWindow(), nullptr);
  EXPECT_TRUE(Grid().empty());
  EXPECT_FALSE(Button(*dialog_, kIdOpenXml)->isEnabled());
  // The next image starts a grid of its own.
  OpenImage(dir_.WriteImage("next.jpg", MakePage(640, 480, cv::Scalar(0, 200, 0))));
  EXPECT_EQ(Grid().size(), 1);
  EXPECT_EQ(ShownCanvas().size(), cv::Size(600, 800));
}

TEST_F(CloseBoxTest, KeepLeavesTheWindowAndTheRegions) {
  Mark(50, 50, 250, 250, 1);
  ASSERT_TRUE(PressCloseBox(QMessageBox::Cancel));
  EXPECT_TRUE(texts_.contains("not saved")) << texts_.toStdString();
  ASSERT_NE(gui::ImageWindow(), nullptr) << "the window stays";
  EXPECT_EQ(Grid().size(), 2);
  EXPECT_EQ(CanvasBoxes(), std::vector<Points>{Corners(50, 50, 250, 250)});
  ExpectWindowShowsRegions("kept");
  // The window still takes the mouse.
  Mark(300, 450, 500, 600, 13);
  EXPECT_EQ(Canvas().regions.size(), 2u);
}

TEST_F(CloseBoxTest, DropClosesTheImagesWithoutSaving) {
  Mark(50, 50, 250, 250, 1);
  ASSERT_TRUE(PressCloseBox(QMessageBox::Discard));
  EXPECT_EQ(gui::ImageWindow(), nullptr);
  EXPECT_TRUE(Grid().empty());
  EXPECT_TRUE(Canvas().regions.empty());
  EXPECT_FALSE(document_.anyChanged());
  EXPECT_FALSE(Button(*dialog_, kIdOpenXml)->isEnabled());
  EXPECT_TRUE(dialog_->isVisible());
}

TEST_F(CloseBoxTest, SaveRunsTheSaveCommand) {
  Mark(50, 50, 250, 250, 1);
  const std::string first = dir_.File("first.xml"), second = dir_.File("second.xml");
  ASSERT_TRUE(PressCloseBox(QMessageBox::Save, [&] {
    // The save dialogs follow the answer, one per image.
    gui::OnNextModal([&](QWidget* d) {
      gui::OnNextModal([&](QWidget* d2) { gui::ChooseFile(d2, QString::fromStdString(second)); });
      gui::ChooseFile(d, QString::fromStdString(first));
    });
  }));
  ASSERT_TRUE(gui::WaitUntil([] { return gui::ImageWindow() == nullptr; }));
  EXPECT_NE(testing::ReadBytes(first).find("<regionCoordinate>100,112,500,112,500,562,100,562<"),
            std::string::npos)
      << testing::ReadBytes(first);
  EXPECT_NE(testing::ReadBytes(second).find("<imageName>page1.jpg</imageName>"),
            std::string::npos);
  EXPECT_FALSE(document_.anyChanged());
}

}  // namespace
}  // namespace veld
