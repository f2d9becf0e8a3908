// D through the real windows: the draft of the page under the pointer comes
// in from the worker while the title tells of it, as one undo step; Escape
// takes a draft under way back before it lands; regions there already are
// kept and the drafted ones over them skipped.
#include <QTest>

#include "gui/main_dialog_fixture.h"
#include "model/box_iou.h"

namespace veld {
namespace {

const std::string kLetter = std::string(VELD_TEST_DATA_DIR) + "/draft/congress-letter.jpg";

class DraftKeyTest : public MainDialogTest {
 protected:
  void SetUp() override {
    MainDialogTest::SetUp();
    OpenImage(kLetter);
    ASSERT_NE(gui::ImageView(), nullptr);
    // The pointer over the page, as a person's hand puts it there.
    QWidget* view = gui::ImageView();
    QTest::mouseMove(view->window()->windowHandle(), view->mapTo(view->window(), QPoint(200, 200)));
    gui::Pump(30);
  }

  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    gui::PressKey(gui::ImageView(), key, modifiers);
  }
  std::string Title() const { return gui::ImageWindow()->windowTitle().toStdString(); }
  bool TitleSays(const std::string& part) const { return Title().find(part) != std::string::npos; }
};

TEST_F(DraftKeyTest, DDraftsThePageWhileTheTitleTellsAndCtrlZTakesItAllBack) {
  Key(Qt::Key_D);
  EXPECT_TRUE(TitleSays("drafting page 1... (Escape cancels)")) << Title();
  EXPECT_TRUE(document_.page(0).regions.empty()) << "the engine works on its own thread";
  ASSERT_TRUE(gui::WaitUntil([&] { return TitleSays("drafted "); })) << Title();
  const std::size_t drafted = document_.page(0).regions.size();
  EXPECT_GE(drafted, 6u);
  EXPECT_TRUE(TitleSays("drafted " + std::to_string(drafted) + " regions")) << Title();
  EXPECT_TRUE(TitleSays(std::to_string(drafted) + " regions, not saved")) << Title();
  ExpectWindowShowsRegions("after the draft");

  Key(Qt::Key_Z, Qt::ControlModifier);
  ASSERT_TRUE(gui::WaitUntil([&] { return document_.page(0).regions.empty(); }));
  ExpectWindowShowsRegions("after Ctrl+Z");
  EXPECT_FALSE(document_.CanUndo()) << "the draft was one step";
}

TEST_F(DraftKeyTest, EscapeEndsADraftUnderWayAndLeavesNothingOfIt) {
  Key(Qt::Key_D);
  ASSERT_TRUE(TitleSays("drafting page 1")) << Title();
  Key(Qt::Key_Escape);
  EXPECT_TRUE(TitleSays("drafting cancelled")) << Title();
  // Another draft after it shows that the cancelled one never lands: the
  // first result to arrive is the second draft's.
  Key(Qt::Key_D);
  ASSERT_TRUE(gui::WaitUntil([&] { return TitleSays("drafted "); })) << Title();
  EXPECT_EQ(document_.UndoableSteps(), 1u);
}

TEST_F(DraftKeyTest, OnAPageWithRegionsOnlyDraftedRegionsOverNoneOfThemComeIn) {
  Key(Qt::Key_D);
  ASSERT_TRUE(gui::WaitUntil([&] { return TitleSays("drafted "); })) << Title();
  const std::vector<Region> first = document_.page(0).regions;
  Key(Qt::Key_D);
  ASSERT_TRUE(gui::WaitUntil([&] {
    return TitleSays("drafted 0 regions, " + std::to_string(first.size()) + " skipped");
  })) << Title();
  EXPECT_EQ(document_.page(0).regions.size(), first.size());
  EXPECT_EQ(document_.UndoableSteps(), 1u) << "nothing added: no step";
}

}  // namespace
}  // namespace veld
