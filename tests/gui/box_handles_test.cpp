// A selected box edited where it stands, through the real image window: the
// pointer's shape over its handles and inside, a drag of its corner, and the
// keys that retype, nudge, copy and paste it.
#include <QTest>
#include <QWindow>

#include "gui/main_dialog_fixture.h"
#include "marking/region_marker.h"
#include "support/regions.h"

namespace veld {
namespace {

using testing::Corners;
using testing::MakePage;
using Points = std::vector<cv::Point>;

// Two pages, one column of two 600 x 400 cells; the first (1200 x 900) holds
// one paragraph marked at canvas corners (100, 100) and (300, 250).
class BoxHandlesTest : public MainDialogTest {
 protected:
  void SetUp() override {
    MainDialogTest::SetUp();
    OpenImage(dir_.WriteImage("a.jpg", MakePage(1200, 900, cv::Scalar(200, 200, 200))));
    OpenImage(dir_.WriteImage("b.jpg", MakePage(1200, 900, cv::Scalar(180, 200, 220))));
    ClickCanvas(Qt::RightButton, 100, 100);
    ClickIntoTypeDialog(Qt::RightButton, 300, 250, [&](SelectType* d) { Choose(d, 1); });
    ASSERT_EQ(document_.regionCount(), 1u);
  }

  QWindow* Window() const { return gui::ImageView()->window()->windowHandle(); }
  QPoint InWindow(int x, int y) const {
    QWidget* view = gui::ImageView();
    return view->mapTo(view->window(), QPoint(x, y));
  }
  void MoveTo(int x, int y) {
    QTest::mouseMove(Window(), InWindow(x, y));
    gui::Pump(20);
  }
  Qt::CursorShape Pointer() const { return gui::ImageView()->cursor().shape(); }

  // The first region on the canvas, where it is drawn.
  Points CanvasBox() const { return Canvas().regions.at(0).regionPoints; }
};

TEST_F(BoxHandlesTest, ThePointerShowsWhatADragTakesAndTheDragResizes) {
  MoveTo(300, 250);
  EXPECT_EQ(Pointer(), Qt::ArrowCursor) << "nothing selected yet";
  ClickCanvas(Qt::LeftButton, 200, 175);
  ASSERT_EQ(dialog_->marker().state(), kSelected);
  const struct {
    QPoint at;
    Qt::CursorShape shape;
  } rows[] = {
      {{300, 250}, Qt::SizeFDiagCursor}, {{100, 250}, Qt::SizeBDiagCursor},
      {{200, 100}, Qt::SizeVerCursor},   {{300, 175}, Qt::SizeHorCursor},
      {{200, 175}, Qt::SizeAllCursor},   {{500, 350}, Qt::ArrowCursor},
  };
  for (const auto& row : rows) {
    MoveTo(row.at.x(), row.at.y());
    EXPECT_EQ(Pointer(), row.shape) << row.at.x() << "," << row.at.y();
  }
  // The bottom-right corner dragged by (40, 30) canvas pixels, one step.
  const std::size_t steps = document_.UndoableSteps();
  QTest::mousePress(Window(), Qt::LeftButton, Qt::NoModifier, InWindow(300, 250));
  MoveTo(320, 265);
  MoveTo(340, 280);
  QTest::mouseRelease(Window(), Qt::LeftButton, Qt::NoModifier, InWindow(340, 280));
  gui::Pump(30);
  const Points box = CanvasBox();
  EXPECT_EQ(box[0], cv::Point(100, 100));
  EXPECT_NEAR(box[2].x, 340, 1);
  EXPECT_NEAR(box[2].y, 280, 1);
  EXPECT_EQ(document_.UndoableSteps(), steps + 1);
  EXPECT_EQ(dialog_->marker().state(), kSelected) << "it stays selected";
}

TEST_F(BoxHandlesTest, KeysRetypeNudgeCopyAndPasteTheSelection) {
  ClickCanvas(Qt::LeftButton, 200, 175);
  ASSERT_EQ(dialog_->marker().state(), kSelected);
  gui::PressKey(gui::ImageView(), Qt::Key_T, Qt::AltModifier);
  gui::Pump(30);
  EXPECT_EQ(document_.page(0).regions.at(0).regionType, "title") << "Alt+T, no dialog";
  const Points before = document_.page(0).regions.at(0).regionPoints;
  gui::PressKey(gui::ImageView(), Qt::Key_Right);
  gui::Pump(30);
  // One canvas pixel is two of the page's.
  EXPECT_EQ(document_.page(0).regions.at(0).regionPoints[0], before[0] + cv::Point(2, 0));
  gui::PressKey(gui::ImageView(), Qt::Key_C, Qt::ControlModifier);
  // Pasted onto the page under the pointer: the second, at the same place.
  MoveTo(300, 600);
  gui::PressKey(gui::ImageView(), Qt::Key_V, Qt::ControlModifier);
  gui::Pump(30);
  ASSERT_EQ(document_.page(1).regions.size(), 1u);
  EXPECT_EQ(document_.page(1).regions[0].regionPoints, document_.page(0).regions[0].regionPoints);
  EXPECT_EQ(document_.page(1).regions[0].regionType, "title");
  // Tab walks from the pasted one round to the first.
  gui::PressKey(gui::ImageView(), Qt::Key_Tab);
  gui::Pump(30);
  EXPECT_EQ(dialog_->marker().selection(), (RegionRef{0, 0}));
}

}  // namespace
}  // namespace veld
