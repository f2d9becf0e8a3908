// Where the save command writes, through the real save dialog: files that
// are not the tool's own are replaced only when the user says so, targets
// that are no writable file are refused by name, and a save with nothing
// open says so.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include <QDir>

#include "formats/annotation_writer.h"
#include "gui/dialog_steps.h"
#include "gui/main_dialog_fixture.h"

namespace veld {
namespace {

using testing::MakePage;
using testing::ReadBytes;

// Has no imageName or regionType element, so finding imageName in the file after a save shows that
// its content was replaced.
const char kPolygonFile[] =
    "<annotation><filename>a.jpg</filename><folder>users/x</folder><object><name>window</name>"
    "<deleted>1</deleted><id>0</id><polygon><pt><x>1</x><y>2</y></pt></polygon></object>"
    "<object><name>car</name><deleted>0</deleted><id>1</id><segm><mask>car.png</mask></segm>"
    "</object><imagesize><nrows>900</nrows><ncols>1200</ncols></imagesize></annotation>";

using testing::NamesIn;

// The dialogs' texts are searched for the path in this form, so expectations on them must convert
// it the same way.
QString Native(const std::string& path) {
  return QDir::toNativeSeparators(QString::fromStdString(path));
}

// Each test scripts the dialogs a save will raise as a list of steps, one per modal dialog in the
// order they appear, and then checks the messages caught and the files left on disk.
class SaveTargetTest : public MainDialogTest {
 protected:
  void SetUp() override {
    MainDialogTest::SetUp();
    // Written here but not opened: a save closes the images, so the tests open the page again
    // before each save that needs one.
    page_ = dir_.WriteImage("a.jpg", MakePage(1200, 900, cv::Scalar(40, 40, 200)));
  }

  // The save dialog of a.jpg; chooses `path`.
  gui::Step SaveAs(const std::string& path) {
    // Copies the path, because the step runs later, when the caller's string may be gone. The
    // fixture is captured by pointer, so the count reaches the test.
    return [=](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr) << "a save dialog";
      EXPECT_TRUE(dialog->windowTitle().contains("a.jpg"));
      ++saveDialogs_;
      gui::ChooseFile(dialog, QString::fromStdString(path));
    };
  }

  // The save dialog of a.jpg, cancelled.
  static gui::Step CancelSave() {
    // Leaves saveDialogs_ alone, so that counter tells how many dialogs were given a path, not how
    // many appeared.
    return [](QWidget* modal) {
      ASSERT_NE(qobject_cast<QFileDialog*>(modal), nullptr) << "a save dialog";
      EXPECT_TRUE(modal->windowTitle().contains("a.jpg"));
      gui::PressKey(modal, Qt::Key_Escape);
    };
  }

  // Clicks "SaveXML and Close Image Window" with `steps` for the dialogs.
  void Save(std::vector<gui::Step> steps) {
    // The steps must be in place before the click, since the click raises the dialogs they answer.
    gui::OnModals(std::move(steps));
    gui::Click(Button(*dialog_, kIdSaveXml));
    gui::Pump(100);
    // The main dialog is itself modal, so it is the active modal widget again once the dialogs
    // above it have closed.
    EXPECT_EQ(QApplication::activeModalWidget(), dialog_.get()) << "no dialog left open";
  }

  std::string page_;
  int saveDialogs_ = 0;
};

TEST_F(SaveTargetTest, AFileOfAnotherDialectIsReplacedOnlyAfterYes) {
  const std::string polygon = dir_.WriteBytes("scene.xml", kPolygonFile);
  OpenImage(page_);
  QString question;
  bool noIsDefault = false;
  std::string afterNo;
  // Four dialogs in turn: a path, No, the same path again, Yes. The third step is written out
  // because the file has to be read after the No and before the second choice can lead to a write.
  Save({SaveAs(polygon), gui::Answer(QMessageBox::No, &question, &noIsDefault),
        [&](QWidget* modal) {
          afterNo = ReadBytes(polygon);
          SaveAs(polygon)(modal);
        },
        gui::Answer(QMessageBox::Yes)});
  EXPECT_TRUE(question.contains(Native(polygon))) << question.toStdString();
  EXPECT_TRUE(question.contains("loses")) << question.toStdString();
  EXPECT_TRUE(noIsDefault);
  EXPECT_EQ(afterNo, kPolygonFile) << "No keeps the file byte for byte";
  EXPECT_EQ(saveDialogs_, 2) << "No offers the same image's dialog again";
  EXPECT_NE(ReadBytes(polygon).find("<imageName>a.jpg</imageName>"), std::string::npos);
}

TEST_F(SaveTargetTest, EveryOtherExistingFileIsAskedAbout) {
  const struct {
    const char* name;
    const char* bytes;
  } cases[] = {
      {"empty.xml", ""},
      {"drawing.svg", "<svg><rect/></svg>"},
      {"notes", "words"},  // a name without a dot that exists: taken as typed
  };
  for (const auto& c : cases) {
    const std::string path = dir_.WriteBytes(c.name, c.bytes);
    OpenImage(page_);
    QString question;
    Save({SaveAs(path), gui::Answer(QMessageBox::Yes, &question)});
    EXPECT_TRUE(question.contains(Native(path))) << c.name << ": " << question.toStdString();
    EXPECT_NE(ReadBytes(path).find("<imageName>a.jpg</imageName>"), std::string::npos) << c.name;
  }
  // Had the default extension been added to the typed name, the save would have gone to notes.xml
  // and left the existing file alone.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("notes.xml")));
}

TEST_F(SaveTargetTest, AFileOfItsOwnIsReplacedWithoutAQuestion) {
  const std::string own = dir_.File("a-regions.xml");
  OpenImage(page_);
  Save({SaveAs(own)});
  // The first save has no regions, so the title region found after the second save can only come
  // from replacing the file.
  ASSERT_EQ(ReadBytes(own).find("<regionType>"), std::string::npos);

  // A question here would hold the command until the test's watchdog ends it.
  OpenImage(page_);
  ClickCanvas(Qt::RightButton, 10, 10);
  ClickIntoTypeDialog(Qt::RightButton, 200, 200, [&](SelectType* d) { Choose(d, 3); });
  Save({SaveAs(own)});
  EXPECT_NE(ReadBytes(own).find("<regionType>title</regionType>"), std::string::npos);
  EXPECT_EQ(saveDialogs_, 2);
}

TEST_F(SaveTargetTest, TargetsThatAreNoWritableFileAreRefusedByNameAndKept) {
  ASSERT_EQ(mkfifo(dir_.File("pipe.xml").c_str(), 0644), 0);
  const std::string ownReadOnly = dir_.File("locked.xml");
  ASSERT_TRUE(WriteAnnotationXml(XmlAnnotation{"a.jpg", "1200", "900", {}}, ownReadOnly).ok());
  const std::string polygonReadOnly = dir_.WriteBytes("locked-scene.xml", kPolygonFile);
  // The mode is changed last, because both files had to be written first.
  for (const std::string& path : {ownReadOnly, polygonReadOnly}) chmod(path.c_str(), 0444);
  // stat follows the link, so the inode and mode compared below are those of the device; a regular
  // file put in the link's place would change both.
  std::filesystem::create_symlink("/dev/null", dir_.File("null.xml"));
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {
      {"pipe.xml", "it is a named pipe (FIFO), not a regular file"},
      {"locked.xml", "the file is read-only"},
      // Refused before any question about replacing it.
      {"locked-scene.xml", "the file is read-only"},
      {"null.xml", "it is a character device, not a regular file"},
  };
  for (const auto& c : cases) {
    const std::string path = dir_.File(c.name);
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0) << c.name;
    // Only regular files are read: opening a pipe that has no writer would block the test.
    const std::string bytes = S_ISREG(before.st_mode) ? ReadBytes(path) : "";
    // Comparing the folder's listing also catches a temporary file left behind by a refused save.
    const std::set<std::string> names = NamesIn(dir_.path());
    saveDialogs_ = 0;
    OpenImage(page_);
    QString message;
    // After the refusal the save dialog comes up again for the same image, so a third step has to
    // cancel it.
    Save({SaveAs(path), gui::Answer(QMessageBox::Ok, &message), CancelSave()});
    EXPECT_TRUE(message.contains(Native(path))) << c.name << ": " << message.toStdString();
    EXPECT_TRUE(message.contains(c.reason)) << c.name << ": " << message.toStdString();
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0) << c.name;
    // An unchanged inode shows that no new file was moved over the old one, which equal bytes
    // alone would not show.
    EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
    EXPECT_EQ(after.st_mode, before.st_mode) << c.name;
    if (S_ISREG(before.st_mode)) {
      EXPECT_EQ(ReadBytes(path), bytes) << c.name;
    }
    EXPECT_EQ(NamesIn(dir_.path()), names) << c.name;
  }
}

// A folder can never be saved over from the dialog: a typed folder, also one
// that the default extension leads to, is opened in the dialog instead.
TEST_F(SaveTargetTest, AFolderTypedAsTheNameIsOpenedNotSavedOver) {
  const std::string folder = dir_.File("pages.xml");
  std::filesystem::create_directory(folder);
  dir_.WriteBytes("pages.xml/inside", "kept");
  // The second name has no extension and does not exist; with .xml added it becomes pages.xml,
  // which is the folder.
  for (const std::string& typed : {folder, dir_.File("pages")}) {
    OpenImage(page_);
    QString shown;
    Save({[&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            gui::TypeAndAccept(dialog, QString::fromStdString(typed));
            gui::WaitUntil([&] {
              return dialog->directory().absolutePath() == QString::fromStdString(folder);
            });
            shown = dialog->directory().absolutePath();
            EXPECT_TRUE(dialog->isVisible());
            // The dialog stays open after entering the folder, so it must be cancelled for the
            // save command to end.
            gui::PressKey(dialog, Qt::Key_Escape);
          }});
    EXPECT_EQ(shown, QString::fromStdString(folder)) << typed;
  }
  EXPECT_EQ(NamesIn(folder), std::set<std::string>{"inside"});
  EXPECT_EQ(ReadBytes(dir_.File("pages.xml/inside")), "kept");
  EXPECT_FALSE(std::filesystem::exists(dir_.File("pages")));
}

TEST_F(SaveTargetTest, SaveWithNothingOpenSaysSoAndDoesNothingElse) {
  // Enabled by hand, so that the check below would notice a save that resets the buttons although
  // nothing is open.
  dialog_->EnableDlgItem(kIdOpenXml, true);
  QString message;
  Save({gui::Answer(QMessageBox::Ok, &message)});
  EXPECT_EQ(message, "No image is open: there is nothing to save.");
  EXPECT_TRUE(Button(*dialog_, kIdOpenXml)->isEnabled()) << "nothing else changes";

  // After a save the images are closed: a second save finds nothing open.
  OpenImage(page_);
  Save({SaveAs(dir_.File("a.xml"))});
  // Emptied so that the text caught the first time cannot satisfy the second check.
  message.clear();
  Save({gui::Answer(QMessageBox::Ok, &message)});
  EXPECT_EQ(message, "No image is open: there is nothing to save.");
  // Of the three saves, just the one with a page open got as far as a file dialog.
  EXPECT_EQ(saveDialogs_, 1);
}

}  // namespace
}  // namespace veld
