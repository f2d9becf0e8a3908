// The page view through the real image window: into one page of three with
// Z, zoomed with Ctrl+wheel, a box marked with two right clicks on the very
// pixels the person aims at, saved through the real save dialogs.
#include <QApplication>
#include <QWheelEvent>
#include <QtTest/QTest>

#include "formats/format_table.h"
#include "gui/dialog_steps.h"
#include "gui/main_dialog_fixture.h"
#include "support/regions.h"
#include "views/image_to_canvas.h"

namespace veld {
namespace {

using testing::Corners;
using testing::MakePage;

// An A4 page at 300 dpi with two aiming marks: each a red square of 41 x 41
// pixels, large enough to be seen at the fit, whose centre is one blue pixel,
// the pixel a person zooms in on and clicks.
constexpr int kWidth = 2480, kHeight = 3508;
const cv::Point kFirstAim(1001, 1502);
const cv::Point kSecondAim(1101, 1622);
const cv::Vec3b kAimBlue(255, 0, 0);

cv::Mat AimingPage() {
  cv::Mat page(kHeight, kWidth, CV_8UC3, cv::Scalar(245, 245, 245));
  for (const cv::Point aim : {kFirstAim, kSecondAim}) {
    cv::rectangle(page, cv::Rect(aim - cv::Point(20, 20), cv::Size(41, 41)),
                  cv::Scalar(0, 0, 230), cv::FILLED);
    page.at<cv::Vec3b>(aim) = kAimBlue;
  }
  return page;
}

// The centres of the runs of pixels of `colour` in `shown`, left to right:
// the aiming marks as the window shows them.
std::vector<cv::Point> CentresOf(const cv::Mat& shown, const std::function<bool(cv::Vec3b)>& is) {
  cv::Mat mask(shown.size(), CV_8U, cv::Scalar(0));
  for (int y = 0; y < shown.rows; ++y) {
    for (int x = 0; x < shown.cols; ++x) {
      if (is(shown.at<cv::Vec3b>(y, x))) mask.at<uchar>(y, x) = 255;
    }
  }
  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(mask, labels, stats, centroids);
  std::vector<cv::Point> centres;
  for (int label = 1; label < count; ++label) {
    centres.emplace_back(static_cast<int>(centroids.at<double>(label, 0)),
                         static_cast<int>(centroids.at<double>(label, 1)));
  }
  std::sort(centres.begin(), centres.end(),
            [](cv::Point a, cv::Point b) { return a.x < b.x; });
  return centres;
}

class PageViewTest : public MainDialogTest {
 protected:
  void SetUp() override {
    MainDialogTest::SetUp();
    // Lossless, so that the one blue pixel stays one blue pixel.
    OpenImage(dir_.WriteImage("first.png", MakePage(2480, 3508, cv::Scalar(200, 200, 200))));
    OpenImage(dir_.WriteImage("aims.png", AimingPage()));
    OpenImage(dir_.WriteImage("third.png", MakePage(2480, 3508, cv::Scalar(180, 180, 180))));
    ASSERT_NE(gui::ImageView(), nullptr);
  }

  // The pointer moves to window pixel `at`, as a person's hand moves it.
  void MoveTo(QPoint at) {
    QWidget* view = gui::ImageView();
    QWidget* top = view->window();
    QTest::mouseMove(top->windowHandle(), view->mapTo(top, at));
    gui::Pump(30);
  }

  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    gui::PressKey(gui::ImageView(), key, modifiers);
    gui::Pump(100);  // HighGUI lays the window out anew for another size
  }

  // One notch of the wheel at window pixel `at`.
  void Wheel(QPoint at, int notches, Qt::KeyboardModifiers modifiers) {
    QWidget* view = gui::ImageView();
    QWheelEvent wheel(QPointF(at), QPointF(view->mapToGlobal(at)), QPoint(),
                      QPoint(0, 120 * notches), Qt::NoButton, modifiers, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(view, &wheel);
    gui::Pump(30);
  }

  // Into the page view of the middle page (the second cell of the column).
  void IntoTheAimingPage() {
    MoveTo(QPoint(300, 400));
    Key(Qt::Key_Z);
  }
};

TEST_F(PageViewTest, ZoomInAndMarkABoxToThePixelThenSaveIt) {
  const cv::Mat canvas = ShownCanvas();
  IntoTheAimingPage();
  cv::Mat shown = ShownCanvas();
  ASSERT_NE(shown.size(), canvas.size()) << "the window shows the page alone, at another size";
  // Proportions kept, fitted to the free screen (the X server's is 1600 x 1200).
  EXPECT_NEAR(static_cast<double>(shown.cols) / shown.rows, 2480.0 / 3508.0, 0.005);
  EXPECT_LE(shown.rows, 1200);
  EXPECT_GT(shown.rows, 1000) << "the page takes most of the screen's height";

  // The red marks at the fit; zoomed in on the first with Ctrl+wheel.
  const auto isRed = [](cv::Vec3b p) { return p[2] > 150 && p[1] < 100 && p[0] < 100; };
  std::vector<cv::Point> marks = CentresOf(shown, isRed);
  ASSERT_EQ(marks.size(), 2u) << "both marks show at the fit";
  const QPoint zoomAt(marks[0].x, marks[0].y);
  MoveTo(zoomAt);
  Wheel(zoomAt, 1, Qt::NoModifier);  // the plain wheel does not zoom
  EXPECT_EQ(CentresOf(ShownCanvas(), isRed).size(), 2u) << "the fit shows the whole page: "
                                                           "nothing to move";
  for (int notch = 0; notch < 6; ++notch) Wheel(zoomAt, 1, Qt::ControlModifier);
  shown = ShownCanvas();

  // At four window pixels per image pixel the aimed-at pixel is a 4 x 4
  // square of blue: the person clicks into its middle.
  const auto isBlue = [](cv::Vec3b p) { return p == kAimBlue; };
  const std::vector<cv::Point> aims = CentresOf(shown, isBlue);
  ASSERT_EQ(aims.size(), 2u) << "both aimed-at pixels are in view";
  cv::Mat blue;
  cv::inRange(shown, cv::Scalar(255, 0, 0), cv::Scalar(255, 0, 0), blue);
  EXPECT_EQ(cv::countNonZero(blue), 2 * 4 * 4) << "each image pixel shows as 4 x 4";

  ClickCanvas(Qt::RightButton, aims[0].x, aims[0].y);
  EXPECT_EQ(dialog_->marker().state(), kNewRegionPending);
  EXPECT_EQ(dialog_->marker().firstCorner(), kFirstAim) << "the corner is the image pixel aimed at";
  ClickIntoTypeDialog(Qt::RightButton, aims[1].x, aims[1].y, [&](SelectType* d) { Choose(d, 13); });
  ASSERT_EQ(Canvas().regions.size(), 1u);
  const std::vector<cv::Point> exact = Corners(kFirstAim.x, kFirstAim.y, kSecondAim.x,
                                               kSecondAim.y);
  EXPECT_EQ(Annotations().at(1).regions.at(0).regionPoints, exact);
  // The canvas holds it where a load would draw those points: in the cell of
  // 600 x 266 at (0, 266), 1001 / (2480 / 600) = 242.2 and 1502 / (3508 /
  // 266) = 113.9, truncated.
  EXPECT_EQ(Canvas().regions[0].regionPoints,
            Corners(242, 266 + 113, 266, 266 + 122));

  // Back to the tiled canvas, which shows the box at that place.
  Key(Qt::Key_Z);
  EXPECT_EQ(ShownCanvas().size(), canvas.size());
  ExpectWindowShowsRegions("the tiled canvas after the page view");

  const std::string saved = dir_.path() + "/aims.xml";
  // The first and third pages have no regions: their dialogs are cancelled.
  gui::OnModals({gui::PressEscape(),
                 [&](QWidget* modal) {
                   gui::ChooseFile(qobject_cast<QFileDialog*>(modal),
                                   QString::fromStdString(saved));
                 },
                 gui::PressEscape()});
  gui::Click(Button(*dialog_, kIdSaveXml));
  gui::Pump(100);
  const ReadOutcome read = ReadAnnotationXml(saved);
  ASSERT_EQ(read.result, ReadResult::kRead) << read.reason;
  ASSERT_EQ(read.annotation.regions.size(), 1u);
  EXPECT_EQ(read.annotation.regions[0].regionType, "table");
  EXPECT_EQ(read.annotation.regions[0].regionPoints, exact) << "the file holds the pixels aimed at";
}

TEST_F(PageViewTest, EscapeEndsAPendingCornerFirstAndThenThePageView) {
  const cv::Size canvas = ShownCanvas().size();
  IntoTheAimingPage();
  const cv::Size page = ShownCanvas().size();
  ASSERT_NE(page, canvas);
  ClickCanvas(Qt::RightButton, 100, 100);
  EXPECT_EQ(dialog_->marker().state(), kNewRegionPending);
  Key(Qt::Key_Escape);
  EXPECT_EQ(dialog_->marker().state(), kIdle);
  EXPECT_EQ(ShownCanvas().size(), page) << "the first Escape ends only the corner";
  Key(Qt::Key_Escape);
  EXPECT_EQ(ShownCanvas().size(), canvas) << "the second goes back to the tiled canvas";
  ExpectWindowShowsRegions();
  MoveTo(QPoint(300, 790));
  Key(Qt::Key_Z);
  Key(Qt::Key_Plus);
  Key(Qt::Key_Minus);
  Key(Qt::Key_Z);
  EXPECT_EQ(ShownCanvas().size(), canvas) << "Z goes back as well";
  EXPECT_TRUE(Canvas().regions.empty());
}

}  // namespace
}  // namespace veld
