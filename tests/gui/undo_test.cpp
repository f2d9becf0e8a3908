// Undo, redo and the other keys of the image window, through the real
// windows: what a slip costs is one key.
#include <QApplication>

#include "gui/dialog_steps.h"
#include "gui/main_dialog_fixture.h"
#include "views/draw_regions.h"

namespace veld {
namespace {

using testing::MakePage;
using testing::ReadBytes;

// The helpers click in canvas pixels, while the document keeps regions in the page's own pixels.
// The page is stretched to fill the cell, so x doubles (1200 / 600) and y grows by 1.125 (900 /
// 800).
class UndoTest : public MainDialogTest {
 protected:
  void SetUp() override {
    MainDialogTest::SetUp();
    // One page of 1200 x 900 in the one 600 x 800 cell.
    OpenImage(dir_.WriteImage("a.jpg", MakePage(1200, 900, cv::Scalar(40, 40, 200))));
    // The keys are sent to this view; a fatal failure in SetUp keeps the test body from running
    // without it.
    ASSERT_NE(gui::ImageView(), nullptr);
  }

  // The first right click sets one corner; the second, at the opposite corner, opens the type
  // dialog, where `type` is chosen. Each call is one step for undo.
  void Mark(int x1, int y1, int x2, int y2, int type) {
    ClickCanvas(Qt::RightButton, x1, y1);
    ClickIntoTypeDialog(Qt::RightButton, x2, y2, [&](SelectType* d) { Choose(d, type); });
  }

  // Events are pumped for a moment after the key, so that its effect has reached the regions and
  // the title before they are checked.
  void KeyInImageWindow(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    gui::PressKey(gui::ImageView(), key, modifiers);
    gui::Pump(50);
  }

  // The types come in the canvas's order, so comparing them with a list checks each region's place
  // too.
  std::vector<std::string> Types() const {
    std::vector<std::string> types;
    for (const Region& r : Canvas().regions) types.push_back(r.regionType);
    return types;
  }

  std::string Title() const { return gui::ImageWindow()->windowTitle().toStdString(); }
};

TEST_F(UndoTest, ADeletedRegionComesBackWithCtrlZAndIsSaved) {
  Mark(50, 50, 250, 250, 1);   // paragraph
  Mark(300, 400, 550, 700, 13);  // table
  EXPECT_EQ(Title(),
            "image: a.jpg - 2 regions, not saved - right click: first corner of a new box; "
            "left click on a region: select");
  // Select the paragraph and delete it with the Delete key.
  ClickCanvas(Qt::LeftButton, 100, 100);
  // The hint changes once a region is selected, which tells a click that missed from a Delete key
  // that failed.
  EXPECT_NE(Title().find("right click on a region or Delete: delete"), std::string::npos);
  KeyInImageWindow(Qt::Key_Delete);
  EXPECT_EQ(Types(), std::vector<std::string>{"table"});
  ExpectWindowShowsRegions("after Delete");

  KeyInImageWindow(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Types(), (std::vector<std::string>{"paragraph", "table"})) << "back at its place";
  EXPECT_EQ(Canvas().regions[0].regionID, "0");
  EXPECT_EQ(dialog_->marker().state(), kIdle);
  ExpectWindowShowsRegions("after Ctrl+Z");
  // Redo with either key, undo from the main dialog too.
  KeyInImageWindow(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(Types(), std::vector<std::string>{"table"});
  // With the deletion undone again, the last step in force is the table's mark, so the next undo,
  // from the main dialog, takes back the table.
  KeyInImageWindow(Qt::Key_Z, Qt::ControlModifier);
  // The person turns to the main dialog: its keys work where it is active.
  dialog_->activateWindow();
  // Activation comes from the window system some time after the request, so the keys must wait for
  // it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
  gui::PressKey(dialog_.get(), Qt::Key_Z, Qt::ControlModifier);
  gui::Pump(50);
  EXPECT_EQ(Types(), std::vector<std::string>{"paragraph"}) << "the table's addition undone";
  gui::PressKey(dialog_.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  gui::Pump(50);
  EXPECT_EQ(Types(), (std::vector<std::string>{"paragraph", "table"}));
  ExpectWindowShowsRegions("after the main dialog's redo");
  // Position 0 means that the title starts with this text; the hint after it is not compared.
  EXPECT_EQ(Title().find("image: a.jpg - 2 regions, not saved"), 0u) << Title();

  // The region that came back is in the file.
  const std::string file = dir_.File("a.xml");
  // The step must be in place before the click that opens the modal dialog.
  gui::OnModals({[&](QWidget* d) { gui::ChooseFile(d, QString::fromStdString(file)); }});
  gui::Click(Button(*dialog_, kIdSaveXml));
  gui::Pump(100);
  // The paragraph was marked from 50,50 to 250,250: x becomes 50 * 2 = 100 and 250 * 2 = 500, y
  // becomes 50 * 1.125 = 56.25, saved as 56, and 250 * 1.125 = 281.25, saved as 281.
  EXPECT_NE(ReadBytes(file).find("<regionCoordinate>100,56,500,56,500,281,100,281<"),
            std::string::npos)
      << ReadBytes(file);
  EXPECT_FALSE(document_.anyChanged());
}

TEST_F(UndoTest, AnOpenedFileIsOneStepAndUndoingItEndsAPendingCorner) {
  const std::string file = dir_.WriteBytes(
      "a-regions.xml",
      "<annotation><imageName>a.jpg</imageName><imageWidth>1200</imageWidth>"
      "<imageHeight>900</imageHeight>"
      "<textRegion><regionID>0</regionID><regionType>title</regionType>"
      "<regionCoordinate>100,100,500,100,500,300,100,300</regionCoordinate></textRegion>"
      "<otherRegion><regionID>1</regionID><regionType>chart</regionType>"
      "<regionCoordinate>600,400,1100,400,1100,800,600,800</regionCoordinate></otherRegion>"
      "</annotation>");
  // Two dialogs come in turn: the file dialog, then a message that is taken with OK.
  gui::OnModals({[&](QWidget* d) { gui::ChooseFile(d, QString::fromStdString(file)); },
                 gui::Answer(QMessageBox::Ok)});
  gui::Click(Button(*dialog_, kIdOpenXml));
  gui::Pump(100);
  ASSERT_EQ(Types(), (std::vector<std::string>{"title", "chart"}));
  EXPECT_FALSE(document_.anyChanged()) << "just as the file holds them";

  // The click is left of both regions (the title's left edge, 100 on the page, is 50 on the
  // canvas), and without a second click the new box stays pending.
  ClickCanvas(Qt::RightButton, 20, 700);
  ASSERT_EQ(dialog_->marker().state(), kNewRegionPending);
  KeyInImageWindow(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(Canvas().regions.empty()) << "the whole file in one step";
  EXPECT_EQ(dialog_->marker().state(), kIdle) << "and the pending corner ends";
  ExpectWindowShowsRegions("after undoing the load");
  KeyInImageWindow(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(Types(), (std::vector<std::string>{"title", "chart"}));
  // Undo and redo are two more steps, yet they lead back to what the file holds, which must not
  // count as a change.
  EXPECT_FALSE(document_.anyChanged()) << "the file's regions again";
  ExpectWindowShowsRegions("after redoing the load");
}

TEST_F(UndoTest, UndoReachesBackPastOpeningAnotherImage) {
  Mark(50, 50, 250, 250, 1);
  // A copy in page pixels, taken before the second image changes the grid, to compare with after
  // the open and after the redo.
  const std::vector<cv::Point> marked = document_.page(0).regions.at(0).regionPoints;
  OpenImage(dir_.WriteImage("second.jpg", MakePage(400, 300, cv::Scalar(0, 200, 0))));
  ASSERT_EQ(Grid().size(), 2);
  ASSERT_EQ(document_.page(0).regions.size(), 1u) << "the open kept the region";
  EXPECT_EQ(document_.page(0).regions[0].regionPoints, marked) << "in the page's own pixels";
  // Opening an image is no undo step of its own, so one key reaches the mark made before it.
  KeyInImageWindow(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(Canvas().regions.empty()) << "the mark before the open is taken back";
  KeyInImageWindow(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(document_.page(0).regions.size(), 1u);
  EXPECT_EQ(document_.page(0).regions[0].regionPoints, marked);
  ExpectWindowShowsRegions();
}

}  // namespace
}  // namespace veld
