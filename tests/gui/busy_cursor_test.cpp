// While a command works on something long, the person sees the busy cursor;
// while a dialog waits for them, they do not. The cursor is read from the X
// server, as the person sees it, by a process of its own: the tool's thread is
// busy in the work and answers nothing meanwhile.
#include <QApplication>
#include <QCursor>
#include <QMessageBox>

#include <algorithm>
#include <vector>

#include "formats/annotation_writer.h"
#include "gui/cursor_watch.h"
#include "gui/dialog_steps.h"
#include "gui/main_dialog_fixture.h"
#include "support/sample_annotations.h"

namespace veld {
namespace {

using testing::MakePage;

TEST_F(MainDialogTest, TheBusyCursorShowsWhileAnAnnotationFileLoadsAndNeverOverADialog) {
  // Enough regions that drawing them takes a good part of a second.
  XmlAnnotation many = testing::WithRegions(60000);
  const std::string file = dir_.File("many.xml");
  ASSERT_TRUE(WriteAnnotationXml(many, file).ok());
  OpenImage(dir_.WriteImage("page 1.jpg", MakePage(1240, 1754, cv::Scalar(0, 0, 255))));

  gui::CursorWatch watch;
  ASSERT_TRUE(watch.running());
  // The pointer rests on the main dialog; the busy cursor shows over every
  // window of the tool.
  QCursor::setPos(dialog_->mapToGlobal(dialog_->rect().center()));
  gui::Pump(150);
  watch.Changes();
  // What the busy cursor looks like here: set as the tool sets it.
  QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  gui::Pump(150);
  std::vector<unsigned long> changes = watch.Changes();
  QApplication::restoreOverrideCursor();
  ASSERT_FALSE(changes.empty()) << "the busy cursor is not seen on the X server";
  const unsigned long busy = changes.back();
  gui::Pump(150);
  changes = watch.Changes();
  ASSERT_FALSE(changes.empty());
  ASSERT_NE(changes.back(), busy);

  bool busyInFileDialog = true, busyInMessage = true;
  QString message;
  auto done = std::make_shared<int>(0);
  gui::OnModals({[&](QWidget* d) {
                   busyInFileDialog = QApplication::overrideCursor() != nullptr;
                   gui::ChooseFile(d, QString::fromStdString(file));
                 },
                 [&](QWidget* box) {
                   busyInMessage = QApplication::overrideCursor() != nullptr;
                   gui::Answer(QMessageBox::Ok, &message)(box);
                 }},
                done);
  gui::Click(Button(*dialog_, kIdOpenXml));
  gui::Pump(150);
  ASSERT_EQ(*done, 2) << "the file dialog and the message after the load";
  ASSERT_EQ(Canvas().regions.size(), 60000u) << message.toStdString();
  watch.Stop();
  changes = watch.Changes();
  EXPECT_NE(std::find(changes.begin(), changes.end(), busy), changes.end())
      << "no busy cursor while the file loaded";
  EXPECT_FALSE(busyInFileDialog) << "busy while the file dialog waits for the user";
  EXPECT_FALSE(busyInMessage) << "busy while the message waits for the user";
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "still busy after the command";
  ASSERT_FALSE(changes.empty());
  EXPECT_NE(changes.back(), busy) << "the X server still shows the busy cursor";
}

}  // namespace
}  // namespace veld
