// The files of the command line: however many of them fail, the user answers
// one message, which counts them and names them; the others open.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "gui/main_dialog_fixture.h"

namespace veld {
namespace {

using testing::MakePage;

struct Shown {
  int boxes = 0;
  QString text;
  QString details;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};

class StartFilesTest : public MainDialogTest {
 protected:
  // Opens `images` and `annotations` as the command line does, answering
  // every message box with OK; what the first one said, and how many came.
  Shown Open(const std::vector<std::string>& images,
             const std::vector<std::string>& annotations = {}) {
    Shown shown;
    // Every box is answered, so that a second one is counted, not waited on.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&shown] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible()) return;
      if (shown.boxes == 0) shown = {0, box->text(), box->detailedText(), box->icon()};
      ++shown.boxes;
      gui::Click(box->button(QMessageBox::Ok));
    });
    poll.start(20);
    dialog_->OpenStartFiles(images, annotations);
    // Every case here ends in a message: waited for, then a moment more,
    // in which a second one would come.
    gui::WaitUntil([&shown] { return shown.boxes > 0; });
    gui::Pump(100);
    return shown;
  }
};

TEST_F(StartFilesTest, ManyMissingFilesAreOneMessageAndTheOthersOpen) {
  std::vector<std::string> images;
  const std::string page = dir_.WriteImage("a.jpg", MakePage(300, 400, cv::Scalar(40, 40, 200)));
  images.push_back(page);
  for (int i = 0; i < 200; ++i) images.push_back(dir_.File("missing" + std::to_string(i) + ".jpg"));
  images.push_back(dir_.WriteImage("b.jpg", MakePage(300, 400, cv::Scalar(200, 40, 40))));
  const Shown shown = Open(images);
  EXPECT_EQ(shown.boxes, 1);
  EXPECT_EQ(shown.icon, QMessageBox::Warning);
  EXPECT_TRUE(shown.text.startsWith("200 of the 202 files given could not be opened"))
      << shown.text.toStdString();
  // The first ones by name in the text, the rest counted; all in the details.
  EXPECT_TRUE(shown.text.contains("missing0.jpg")) << shown.text.toStdString();
  EXPECT_FALSE(shown.text.contains("missing199.jpg")) << shown.text.toStdString();
  EXPECT_TRUE(shown.text.contains("and 192 more")) << shown.text.toStdString();
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(shown.details.contains("missing" + QString::number(i) + ".jpg:")) << i;
  }
  ASSERT_EQ(document_.pageCount(), 2);
  EXPECT_EQ(document_.page(1).image.name, "b.jpg");
}

TEST_F(StartFilesTest, OneMessageIsShownAsItIs) {
  const Shown shown = Open({dir_.File("missing.jpg")});
  EXPECT_EQ(shown.boxes, 1);
  EXPECT_TRUE(shown.text.startsWith("Cannot open " + QString::fromStdString(dir_.File("missing.jpg"))))
      << shown.text.toStdString();
  EXPECT_TRUE(shown.details.isEmpty());
}

TEST_F(StartFilesTest, AnnotationsWithoutAnImageAreOneNote) {
  const Shown shown = Open({}, {dir_.File("a.xml"), dir_.File("b.xml"), dir_.File("c.xml")});
  EXPECT_EQ(shown.boxes, 1);
  EXPECT_EQ(shown.icon, QMessageBox::Information);
  EXPECT_TRUE(shown.text.contains("Open the page image first")) << shown.text.toStdString();
}

}  // namespace
}  // namespace veld
