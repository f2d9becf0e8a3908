// The reading order through the real image window: shown in the page view
// with O, clicked into a new order, put first with Ctrl+Home and ordered by
// columns with Shift+O (each taken back by Ctrl+Z), saved with Ctrl+S into
// the page-content file it came from and read back; a region marked then is
// saved at the end of the order.
#include <QMessageBox>
#include <QtTest/QTest>

#include "formats/format_table.h"
#include "gui/dialog_steps.h"
#include "gui/main_dialog_fixture.h"
#include "model/reading_order.h"

namespace veld {
namespace {

using testing::MakePage;

const char kFile[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<PcGts xmlns=\"http://schema.primaresearch.org/PAGE/gts/pagecontent/2019-07-15\">\n"
    "  <Metadata>\n    <Creator>x</Creator>\n    <Created>2020-01-01T00:00:00</Created>\n"
    "    <LastChange>2020-01-01T00:00:00</LastChange>\n  </Metadata>\n"
    "  <Page imageFilename=\"order.png\" imageWidth=\"600\" imageHeight=\"800\">\n"
    "    <ReadingOrder>\n      <OrderedGroup id=\"g\">\n"
    "        <RegionRefIndexed index=\"0\" regionRef=\"a\"/>\n"
    "        <RegionRefIndexed index=\"1\" regionRef=\"b\"/>\n"
    "        <RegionRefIndexed index=\"2\" regionRef=\"c\"/>\n"
    "      </OrderedGroup>\n    </ReadingOrder>\n"
    "    <TextRegion id=\"a\">\n      <Coords points=\"50,50 550,50 550,200 50,200\"/>\n"
    "    </TextRegion>\n"
    "    <TextRegion id=\"b\">\n      <Coords points=\"50,300 550,300 550,450 50,450\"/>\n"
    "    </TextRegion>\n"
    "    <TextRegion id=\"c\">\n      <Coords points=\"50,550 550,550 550,700 50,700\"/>\n"
    "    </TextRegion>\n"
    "  </Page>\n</PcGts>\n";

// The centres of the regions' boxes, in image pixels.
const cv::Point kA(300, 125), kB(300, 375), kC(300, 625);

class ReadingOrderTest : public MainDialogTest {
 protected:
  void SetUp() override {
    MainDialogTest::SetUp();
    file_ = dir_.WriteBytes("order.xml", kFile);
    OpenImage(dir_.WriteImage("order.png", MakePage(600, 800, cv::Scalar(220, 220, 220))));
    gui::OnModals({[&](QWidget* modal) { gui::ChooseFile(modal, QString::fromStdString(file_)); },
                   gui::Answer(QMessageBox::Ok)});
    gui::Click(Button(*dialog_, kIdOpenXml));
    gui::Pump(100);
    ASSERT_EQ(Canvas().regions.size(), 3u);
    // Into the page view of the one page.
    QWidget* view = gui::ImageView();
    QTest::mouseMove(view->window()->windowHandle(), view->mapTo(view->window(), QPoint(300, 400)));
    gui::Pump(30);
    Key(Qt::Key_Z);
    ASSERT_NE(dialog_->marker().pageView(), nullptr);
  }

  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    gui::PressKey(gui::ImageView(), key, modifiers);
    gui::Pump(100);
  }

  // A left click on image pixel `at` of the page shown.
  void ClickImage(Qt::MouseButton button, cv::Point at) {
    const cv::Point view = dialog_->marker().pageView()->PixelCentreInView(at);
    ClickCanvas(button, view.x, view.y);
  }

  // The order as the document holds it, by the regions' ids in the file.
  std::vector<int> Order() const { return document_.RegionsInOrder(0); }

  // The number boxes the window shows: runs of the order's orange of a
  // number's size at least.
  int NumbersShown() {
    cv::Mat orange;
    cv::inRange(ShownCanvas(), cv::Scalar(0, 128, 255), cv::Scalar(0, 128, 255), orange);
    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(orange, labels, stats, centroids);
    int numbers = 0;
    for (int label = 1; label < count; ++label) {
      numbers += stats.at<int>(label, cv::CC_STAT_AREA) >= 60;
    }
    return numbers;
  }

  // The order of the file on disk, by its regions' ids.
  std::vector<std::string> SavedOrder() {
    const ReadOutcome read = ReadAnnotationXml(file_);
    EXPECT_EQ(read.result, ReadResult::kRead) << read.reason;
    std::vector<std::string> ids;
    for (const int position :
         RegionsInReadingOrder(read.annotation.readingOrder, read.annotation.regions.size())) {
      const cv::Point corner = read.annotation.regions[position].regionPoints[0];
      ids.push_back(corner == cv::Point(50, 50)    ? "a"
                    : corner == cv::Point(50, 300) ? "b"
                    : corner == cv::Point(50, 550) ? "c"
                                                   : "new");
    }
    return ids;
  }

  std::string file_;
};

TEST_F(ReadingOrderTest, ShownClickedIntoANewOrderSavedAndReadBack) {
  EXPECT_EQ(NumbersShown(), 0) << "not shown before O";
  Key(Qt::Key_O);
  EXPECT_TRUE(dialog_->marker().ReadingOrderShown());
  EXPECT_EQ(NumbersShown(), 3) << "a number for each region";

  // c, then a, then b: a takes the place after c, b the one after a.
  ClickImage(Qt::LeftButton, kC);
  ClickImage(Qt::LeftButton, kA);
  ClickImage(Qt::LeftButton, kB);
  EXPECT_EQ(Order(), (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(NumbersShown(), 3);

  // b (selected, the last clicked) first; undone.
  Key(Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(Order(), (std::vector<int>{1, 2, 0}));
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Order(), (std::vector<int>{2, 0, 1}));
  // By the column, top to bottom; undone.
  Key(Qt::Key_O, Qt::ShiftModifier);
  EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2}));
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Order(), (std::vector<int>{2, 0, 1}));

  Key(Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(document_.changed(0)) << "saved";
  EXPECT_EQ(SavedOrder(), (std::vector<std::string>{"c", "a", "b"}));

  // O again hides it.
  Key(Qt::Key_O);
  EXPECT_EQ(NumbersShown(), 0);

  // A region marked now (two right clicks, a type) ends the order, and so
  // it is saved.
  ClickImage(Qt::RightButton, cv::Point(60, 720));
  const cv::Point end = dialog_->marker().pageView()->PixelCentreInView(cv::Point(540, 790));
  ClickIntoTypeDialog(Qt::RightButton, end.x, end.y, [&](SelectType* d) { Choose(d, 9); });
  ASSERT_EQ(document_.page(0).regions.size(), 4u);
  EXPECT_EQ(Order(), (std::vector<int>{2, 0, 1, 3}));
  Key(Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(document_.changed(0)) << "saved";
  EXPECT_EQ(SavedOrder(), (std::vector<std::string>{"c", "a", "b", "new"}));
}

}  // namespace
}  // namespace veld
