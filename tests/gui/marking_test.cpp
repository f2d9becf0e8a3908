// Marking regions in the real image window with the real region-type dialog.
#include <QApplication>
#include <QMenu>
#include <QRadioButton>
#include <QWheelEvent>

#include "app/select_type.h"
#include "gui/main_dialog_fixture.h"
#include "views/draw_regions.h"
#include "marking/region_marker.h"
#include "model/region_types.h"
#include "support/regions.h"

namespace veld {
namespace {

using testing::Corners;
using testing::MakePage;

// Runs a SelectType dialog modally with `steps` done in it; returns its choice
// and, in *result, how it ended.
int RunSelectType(const std::function<void(SelectType*)>& steps, bool* okWasDisabled = nullptr,
                  int* result = nullptr) {
  // The dialog lives on this stack frame, so the choice can still be read after it has closed,
  // whichever way it ended.
  SelectType dialog;
  // Registered before DoModal, which blocks until the dialog ends: the steps run inside its loop,
  // and one of them must close it.
  auto handled = gui::OnNextModal([&](QWidget* modal) {
    auto* shown = qobject_cast<SelectType*>(modal);
    ASSERT_NE(shown, nullptr);
    // Read before the steps run, since a choice made in them enables OK.
    if (okWasDisabled) *okWasDisabled = !shown->GetDlgItem(IDOK)->isEnabled();
    steps(shown);
  });
  const int ended = dialog.DoModal();
  if (result) *result = ended;
  // Without this check, a handler that never ran would skip every expectation inside the steps
  // unnoticed.
  EXPECT_TRUE(*handled);
  return dialog.m_selectedType;
}

// The number of the type checked in the dialog; 0 when none is.
int CheckedType(QWidget* dialog) {
  // Type numbers start at 1, which leaves 0 free to mean that nothing is checked.
  for (int number = 1; number <= kRegionTypeCount; ++number) {
    if (Radio(dialog, number)->isChecked()) return number;
  }
  return 0;
}

// Each type's key, by number, and its text as the dialog shows it.
const struct {
  // Qt's codes for letter keys equal the capital letters' character codes, so a key can be
  // compared directly with a character of the button's text.
  Qt::Key key;
  const char* text;
} kTypeKeys[kRegionTypeCount] = {
    {Qt::Key_P, "Paragraph"},   {Qt::Key_H, "Page Header"},    {Qt::Key_T, "Title"},
    {Qt::Key_S, "Sub-Title"},   {Qt::Key_F, "Page Footer"},    {Qt::Key_N, "Foot Note"},
    {Qt::Key_B, "Page Number"}, {Qt::Key_X, "Text on Margin"}, {Qt::Key_C, "Caption"},
    {Qt::Key_I, "Image"},       {Qt::Key_L, "Line Drawing"},   {Qt::Key_G, "Graphic"},
    {Qt::Key_A, "Table"},       {Qt::Key_R, "Chart"},          {Qt::Key_M, "Maths"},
    {Qt::Key_U, "Music"},       {Qt::Key_E, "Chem"},
};

// The dialog is built but never run, so these are the values its constructor leaves; -1 stands for
// no choice.
TEST(SelectTypeDialog, StartsWithNothingChosenAndOkDisabled) {
  SelectType dialog;
  EXPECT_FALSE(dialog.windowFlags() & Qt::FramelessWindowHint) << "a title bar to move it by";
  EXPECT_EQ(dialog.windowTitle(), "Region type");
  EXPECT_EQ(dialog.m_selectedType, -1);
  EXPECT_FALSE(dialog.GetDlgItem(IDOK)->isEnabled());
  EXPECT_EQ(dialog.GetDlgItem(IDCANCEL), nullptr) << "no Cancel button";
  for (int number = 1; number <= kRegionTypeCount; ++number) {
    QAbstractButton* radio = Radio(&dialog, number);
    ASSERT_NE(radio, nullptr) << number;
    // The text as shown: the '&' only marks the type's letter.
    EXPECT_EQ(radio->text().remove('&').toStdString(), kRegionTypes[number - 1].buttonText);
    EXPECT_FALSE(radio->isChecked());
    // Auto-exclusion works only among buttons with the same parent, so this check and the next
    // together make all types one group.
    EXPECT_TRUE(radio->autoExclusive());
    EXPECT_EQ(radio->parentWidget(), Radio(&dialog, 1)->parentWidget()) << "one group";
  }
  auto* prompt = dialog.findChild<QLabel*>(QStringLiteral("promptLabel"));
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->text(), "Select bound box type:");
}

// The choice survives a cancel, so m_selectedType alone cannot tell OK from Escape; only the value
// DoModal returns can.
TEST(SelectTypeDialog, TheLastClickWinsAndEscapeKeepsIt) {
  bool okWasDisabled = false;
  EXPECT_EQ(RunSelectType(
                [](SelectType* d) {
                  ClickType(d, 9);   // Caption
                  ClickType(d, 17);  // Chem
                  gui::Click(d->GetDlgItem(IDOK));
                },
                &okWasDisabled),
            17);
  EXPECT_TRUE(okWasDisabled);

  EXPECT_EQ(RunSelectType([](SelectType* d) {
              ClickType(d, 13);  // Table
              gui::PressKey(d, Qt::Key_Escape);
            }),
            13);
  // With no click before Escape, the initial -1 comes back.
  EXPECT_EQ(RunSelectType([](SelectType* d) { gui::PressKey(d, Qt::Key_Escape); }), -1);
}

// The closing Escape is needed: OK and Enter both leave the dialog open, and DoModal would not
// return without it.
TEST(SelectTypeDialog, OkCannotBePressedBeforeAChoice) {
  EXPECT_EQ(RunSelectType([](SelectType* d) {
              gui::Click(d->GetDlgItem(IDOK));      // disabled: nothing happens
              gui::PressKey(d, Qt::Key_Return);     // nor with Enter
              EXPECT_TRUE(d->isVisible());
              gui::PressKey(d, Qt::Key_Escape);
            }),
            -1);
}

TEST(SelectTypeDialog, ChoosingWithTheKeyboard) {
  int checkedAtEnter = 0;
  const int chosen = RunSelectType([&](SelectType* d) {
    // Space checks the button that has the focus and the arrow keys move on from there, so the
    // focus is placed first.
    Radio(d, 1)->setFocus();
    gui::PressKey(d, Qt::Key_Space);  // checks "Paragraph"
    gui::PressKey(d, Qt::Key_Right);  // moves to "Page Header" and checks it
    // Looked up before Enter, to tell what the arrow key checked apart from what Enter then
    // confirms.
    for (int number = 1; number <= kRegionTypeCount; ++number) {
      if (Radio(d, number)->isChecked()) checkedAtEnter = number;
    }
    gui::PressKey(d, Qt::Key_Return);  // OK is enabled now
  });
  EXPECT_EQ(checkedAtEnter, 2);
  EXPECT_EQ(chosen, 2);
}

// Each combination of type and modifier gets a fresh dialog, so a check left by an earlier letter
// cannot make a later one pass.
TEST(SelectTypeDialog, EachTypesLetterChecksItAndEnterConfirmsIt) {
  for (int number = 1; number <= kRegionTypeCount; ++number) {
    const auto& type = kTypeKeys[number - 1];
    for (Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::AltModifier}) {
      const std::string what = type.text + std::string(modifiers ? ", with Alt" : "");
      int checked = 0;
      QString shown;
      int result = 0;
      const int chosen = RunSelectType(
          [&](SelectType* d) {
            // Copied while the dialog exists; it is gone once RunSelectType returns, and the text
            // is examined after that.
            shown = Radio(d, number)->text();
            gui::PressKey(d, type.key, modifiers);
            checked = CheckedType(d);
            gui::PressKey(d, Qt::Key_Return);
          },
          nullptr, &result);
      EXPECT_EQ(checked, number) << what;
      EXPECT_EQ(chosen, number) << what;
      EXPECT_EQ(result, IDOK) << what << ": Enter confirms";
      // The key is the letter shown underlined: the one after the '&'.
      const int marked = shown.indexOf('&');
      // The mark must exist and have a character after it, or the lookup below would read outside
      // the text. In "T&able" the mark is at 1 and the letter at 2.
      ASSERT_TRUE(marked >= 0 && marked + 1 < shown.size()) << what;
      // The marked letter may be a small one, as the "a" in "T&able", while the key code is that
      // of the capital "A".
      EXPECT_EQ(shown.at(marked + 1).toUpper().unicode(), type.key) << what;
      // Comes last because remove() changes the string in place, and the '&' is needed to find the
      // letter above.
      EXPECT_EQ(shown.remove('&').toStdString(), type.text) << what;
    }
  }
}

TEST(SelectTypeDialog, KeysOfNoTypeChooseNothingAndEnterNeedsAChoice) {
  int result = 0;
  const int chosen = RunSelectType(
      [](SelectType* d) {
        gui::PressKey(d, Qt::Key_Return);  // before any choice: nothing
        ASSERT_TRUE(d->isVisible());
        // Letters of no type, a digit, and a type's letter with Ctrl.
        for (Qt::Key key : {Qt::Key_D, Qt::Key_O, Qt::Key_Q, Qt::Key_Z, Qt::Key_1}) {
          gui::PressKey(d, key);
        }
        // P alone would check "Paragraph"; held with Ctrl it must not count as the type's letter.
        gui::PressKey(d, Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(CheckedType(d), 0);
        EXPECT_FALSE(d->GetDlgItem(IDOK)->isEnabled());
        // The keypad's Enter has a key code of its own, so it is tried apart from Return.
        gui::PressKey(d, Qt::Key_Enter, Qt::KeypadModifier);
        ASSERT_TRUE(d->isVisible());
        // The last type's letter wins; a letter of no type keeps it.
        gui::PressKey(d, Qt::Key_C);
        // C checks type 9, E moves the check to 17, and Z leaves it there.
        gui::PressKey(d, Qt::Key_E);
        gui::PressKey(d, Qt::Key_Z);
        EXPECT_EQ(CheckedType(d), 17);
        gui::PressKey(d, Qt::Key_Escape);  // still cancels
      },
      nullptr, &result);
  EXPECT_EQ(chosen, 17);
  EXPECT_EQ(result, IDCANCEL);
}

// Every test starts with two pages and no region. Canvas points with y from 0 to 399 fall on
// a.jpg, those from 400 to 799 on b.jpg.
class MarkingTest : public MainDialogTest {
 protected:
  void SetUp() override {
    MainDialogTest::SetUp();
    // Two pages: one column of two 600 x 400 cells.
    OpenImage(dir_.WriteImage("a.jpg", MakePage(1200, 900, cv::Scalar(40, 40, 200))));
    OpenImage(dir_.WriteImage("b.jpg", MakePage(800, 1000, cv::Scalar(200, 40, 40))));
    // A fatal failure in SetUp keeps the test body from running, so no test clicks on a missing
    // view.
    ASSERT_NE(gui::ImageView(), nullptr);
  }

};

TEST_F(MarkingTest, MarkingATableWithTwoRightClicks) {
  ClickCanvas(Qt::RightButton, 100, 150);
  EXPECT_EQ(dialog_->marker().state(), kNewRegionPending);
  EXPECT_EQ(dialog_->marker().firstCorner(), cv::Point(100, 150)) << "window pixels are canvas pixels";
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "no context menu";
  // at() takes the row first, so (150, 100) is the pixel at x 100, y 150; the colours are in blue,
  // green, red order.
  EXPECT_EQ(ShownCanvas().at<cv::Vec3b>(150, 100), cv::Vec3b(255, 0, 0)) << "blue corner dot";

  ClickIntoTypeDialog(Qt::RightButton, 300, 250, [&](SelectType* d) { Choose(d, 13); });
  ASSERT_EQ(Canvas().regions.size(), 1u);
  const Region table = Canvas().regions[0];
  EXPECT_EQ(table.regionType, "table");
  EXPECT_EQ(table.regionID, "0");
  EXPECT_EQ(table.regionPoints, Corners(100, 150, 300, 250));
  EXPECT_EQ(dialog_->marker().state(), kIdle);
  ExpectWindowShowsRegions();
  const cv::Mat shown = ShownCanvas();
  // Row 200 is halfway between the corners at 150 and 250, and column 101 is next to the left side
  // at 100, so the pixel tests the edge and not a corner.
  EXPECT_EQ(shown.at<cv::Vec3b>(200, 101), cv::Vec3b(0, 0, 255)) << "red box edge";
  // In image pixels, on the first image (cell 600 x 400 of 1200 x 900).
  ASSERT_EQ(Annotations().size(), 2u);
  // The cell shows the page at 1/2 across and 4/9 down: x 100 and 300 become 200 and 600, y 150
  // and 250 become 337.5 and 562.5, with the fraction dropped.
  EXPECT_EQ(Annotations()[0].regions.at(0).regionPoints,
            Corners(200, 337, 600, 562));
  EXPECT_TRUE(Annotations()[1].regions.empty());
}

TEST_F(MarkingTest, SelectReMarkRetypeAndDelete) {
  // This box is marked first but lies on the second page, so it moves to index 1 once the next box
  // is added on the first page.
  ClickCanvas(Qt::RightButton, 50, 450);
  ClickIntoTypeDialog(Qt::RightButton, 250, 650, [&](SelectType* d) { Choose(d, 1); });
  ClickCanvas(Qt::RightButton, 300, 50);
  ClickIntoTypeDialog(Qt::RightButton, 500, 200, [&](SelectType* d) { Choose(d, 10); });

  // Select: the box turns green.
  ClickCanvas(Qt::LeftButton, 150, 550);
  EXPECT_EQ(dialog_->marker().state(), kSelected);
  EXPECT_EQ(ShownCanvas().at<cv::Vec3b>(550, 51), cv::Vec3b(0, 255, 0));

  // Re-mark it with two left clicks as a title. The canvas shows the
  // regions page by page: the box on the second page comes second.
  ClickCanvas(Qt::LeftButton, 60, 420);
  // The first new corner, at y 420, lies above the old box, which began at 450: with a box
  // selected, a left click outside it starts the re-mark.
  ClickIntoTypeDialog(Qt::LeftButton, 280, 520, [&](SelectType* d) { Choose(d, 3); });
  EXPECT_EQ(Canvas().regions[1].regionType, "title");
  EXPECT_EQ(Canvas().regions[1].regionPoints, Corners(60, 420, 280, 520));
  ExpectWindowShowsRegions();

  // Retype the other with a middle click: the page holds the new type at once.
  ClickCanvas(Qt::LeftButton, 400, 100);
  ClickIntoTypeDialog(Qt::MiddleButton, 400, 100, [&](SelectType* d) { Choose(d, 12); });
  EXPECT_EQ(Canvas().regions[0].regionType, "graphic");
  EXPECT_EQ(Annotations()[0].regions.at(0).regionType, "graphic");

  // Delete the title while the graphic is selected.
  ClickCanvas(Qt::LeftButton, 400, 100);
  // The click is inside the title, not the selected graphic: the box under the pointer is deleted,
  // and the selection does not decide which.
  ClickCanvas(Qt::RightButton, 150, 470);
  ASSERT_EQ(Canvas().regions.size(), 1u);
  EXPECT_EQ(Canvas().regions[0].regionType, "graphic");
  EXPECT_EQ(Canvas().regions[0].regionID, "0");
  EXPECT_TRUE(Annotations()[1].regions.empty());
  ExpectWindowShowsRegions();
}

TEST_F(MarkingTest, ARegionIsTypedWithTwoKeys) {
  ClickCanvas(Qt::RightButton, 100, 150);
  ClickIntoTypeDialog(Qt::RightButton, 300, 250, [](SelectType* d) {
    gui::PressKey(d, Qt::Key_A);
    gui::PressKey(d, Qt::Key_Return);
  });
  ASSERT_EQ(Canvas().regions.size(), 1u);
  EXPECT_EQ(Canvas().regions[0].regionType, "table");
  EXPECT_EQ(dialog_->marker().state(), kIdle);
  ExpectWindowShowsRegions();
}

// The modal type dialog must block the image window, or a click there could start another mark
// while this one waits for its type.
TEST_F(MarkingTest, ClicksWhileTheTypeDialogIsOpenAreHeldBack) {
  ClickCanvas(Qt::RightButton, 100, 100);
  ClickIntoTypeDialog(Qt::RightButton, 200, 200, [&](SelectType* d) {
    PressCounter presses;
    gui::ImageView()->installEventFilter(&presses);
    gui::Click(gui::ImageView(), Qt::RightButton, QPoint(400, 600));
    gui::Click(gui::ImageView(), Qt::LeftButton, QPoint(150, 150));
    // Gives queued events time to arrive, so that a count of zero does not just mean it was read
    // too early.
    gui::Pump(30);
    // Taken off before the choice, so that it counts nothing but the two clicks above.
    gui::ImageView()->removeEventFilter(&presses);
    EXPECT_EQ(presses.count, 0);
    Choose(d, 5);
  });
  EXPECT_EQ(Canvas().regions.size(), 1u);
  EXPECT_EQ(dialog_->marker().state(), kIdle);
}

TEST_F(MarkingTest, TheWheelDoesNotZoomTheView) {
  ClickCanvas(Qt::RightButton, 120, 130);
  ClickIntoTypeDialog(Qt::RightButton, 320, 330, [&](SelectType* d) { Choose(d, 16); });
  const cv::Mat before = ShownCanvas();
  QWidget* view = gui::ImageView();
  for (int notch = 0; notch < 3; ++notch) {
    const QPoint at(300, 300);
    // An angle delta of 120 is one notch of a common wheel, in eighths of a degree.
    QWheelEvent wheel(QPointF(at), QPointF(view->mapToGlobal(at)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    gui::Pump(30);
  }
  // NORM_INF is the largest difference in any channel of any pixel, so 0 means the two pictures
  // are identical.
  EXPECT_EQ(cv::norm(ShownCanvas(), before, cv::NORM_INF), 0.0) << "the view is unchanged";
  // Well away from the wheel's position at (300, 300): a zoom about that point would leave it in
  // place but shift this one.
  ClickCanvas(Qt::RightButton, 450, 700);
  EXPECT_EQ(dialog_->marker().firstCorner(), cv::Point(450, 700)) << "clicks still land on the same pixel";
}

TEST_F(MarkingTest, AClosedImageWindowComesBackWithItsMouseBinding) {
  gui::ImageWindow()->close();
  // The close must have taken effect first, or the next image could be shown in the old window and
  // prove nothing.
  ASSERT_TRUE(gui::WaitUntil([] { return gui::ImageWindow() == nullptr; }));
  OpenImage(dir_.WriteImage("c.jpg", MakePage(640, 480, cv::Scalar(0, 200, 0))));
  // HighGUI ties a mouse callback to its window, so the new window reacts to this click only if
  // the callback was set again.
  ClickCanvas(Qt::RightButton, 33, 44);
  EXPECT_EQ(dialog_->marker().state(), kNewRegionPending);
  EXPECT_EQ(dialog_->marker().firstCorner(), cv::Point(33, 44));
}

}  // namespace
}  // namespace veld
