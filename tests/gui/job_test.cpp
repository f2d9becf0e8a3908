// `veld DIR`: the pages of a folder open as a job, with the files beside
// them, every problem in one message over the pages that opened, the
// folder locked, and each change autosaved into the page's own file.
#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>

#include "app/command_line.h"
#include "commands/job_lock.h"
#include "formats/format_table.h"
#include "gui/main_dialog_fixture.h"

namespace veld {
namespace {

using testing::MakePage;

// A folder of four page images: p1.jpg with its file of two regions beside
// it, p2.jpg with a file beside it that is no annotation file, p3.jpg with
// none, and p4.jpg, which is no image at all.
class JobTest : public MainDialogTest {
 protected:
  JobTest() {
    for (const char* name : {"p1.jpg", "p2.jpg", "p3.jpg"}) {
      dir_.WriteImage(name, MakePage(300, 400, cv::Scalar(40, 40, 200)));
    }
    std::filesystem::copy_file(VELD_TEST_DATA_DIR "/two-regions-a.xml", dir_.File("p1.xml"));
    // two-regions-a.xml names a.jpg; the page it belongs to is p1.jpg.
    Replace(dir_.File("p1.xml"), "a.jpg", "p1.jpg");
    dir_.WriteBytes("p2.xml", "these are no regions\n");
    dir_.WriteBytes("p4.jpg", "no image either\n");
  }

  static void Replace(const std::string& path, const std::string& from, const std::string& to) {
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
      text.replace(at, from.size(), to);
      at += to.size();
    }
    std::ofstream(path, std::ios::trunc) << text;
  }

  // What the boxes said, answered with OK, and whether the pages were shown
  // under the first one.
  struct Shown {
    int boxes = 0;
    QString text;
    QString details;
    int pagesUnderIt = -1;
    bool windowUnderIt = false;
  };

  Shown OpenFolder(const std::string& folder) {
    Shown shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible()) return;
      if (shown.boxes == 0) {
        shown.text = box->text();
        shown.details = box->detailedText();
        shown.pagesUnderIt = document_.pageCount();
        shown.windowUnderIt = gui::ImageWindow() != nullptr;
      }
      ++shown.boxes;
      gui::Click(box->button(QMessageBox::Ok));
    });
    poll.start(20);
    dialog_->OpenJobFolder(folder);
    gui::Pump(100);
    return shown;
  }

  std::string Title() const {
    QWidget* window = gui::ImageWindow();
    return window != nullptr ? window->windowTitle().toStdString() : std::string();
  }
};

TEST_F(JobTest, TheFolderOpensWithItsProblemsInOneMessageOverThePages) {
  const Shown shown = OpenFolder(dir_.path());
  EXPECT_EQ(shown.boxes, 1);
  EXPECT_TRUE(shown.text.startsWith("1 of the 4 pages could not be opened"))
      << shown.text.toStdString();
  EXPECT_TRUE(shown.details.contains("p4.jpg")) << shown.details.toStdString();
  EXPECT_TRUE(shown.details.contains("p2.xml")) << shown.details.toStdString();
  EXPECT_EQ(shown.pagesUnderIt, 3) << "the message waits for no page";
  EXPECT_TRUE(shown.windowUnderIt);
  ASSERT_EQ(document_.pageCount(), 3);
  EXPECT_EQ(document_.page(0).regions.size(), 2u);
  EXPECT_TRUE(document_.page(1).fileNotRead) << "p2.xml is not replaced unasked";
  EXPECT_EQ(Title().find("image: 3 pages - 2 regions - "), 0u) << Title();
  EXPECT_TRUE(dialog_->autosaving());
  EXPECT_TRUE(std::filesystem::exists(dir_.File(kJobLockName)));
}

TEST_F(JobTest, AChangeIsWrittenToThePagesFileBySelf) {
  OpenFolder(dir_.path());
  ASSERT_EQ(document_.pageCount(), 3);
  Region box{"table", "", {{10, 10}, {100, 10}, {100, 80}, {10, 80}}};
  document_.AddRegion(2, box);
  // The timer polls; the file is written a moment after the change, on the
  // autosaver's thread, and the title says so once a poll has taken it in.
  const std::string file = dir_.File("p3.xml");
  for (int waited = 0; Title().find(" - autosaved p3.jpg at ") == std::string::npos &&
                       waited < 20000;
       waited += 50) {
    gui::Pump(50);
  }
  EXPECT_NE(Title().find(" - autosaved p3.jpg at "), std::string::npos) << Title();
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_FALSE(document_.anyChanged());
  EXPECT_EQ(Title().find("image: 3 pages - 3 regions - "), 0u) << Title();
}

// Leaving the moment after a change: it is written, not asked about.
TEST_F(JobTest, ExitRightAfterAChangeWritesItWithoutAQuestion) {
  OpenFolder(dir_.path());
  ASSERT_EQ(document_.pageCount(), 3);
  document_.AddRegion(2, Region{"table", "", {{10, 10}, {100, 10}, {100, 80}, {10, 80}}});
  bool asked = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    asked = true;
    gui::Click(box->button(QMessageBox::No));
  });
  poll.start(20);
  gui::Click(Button(*dialog_, kIdExit));
  gui::Pump(50);
  EXPECT_FALSE(asked);
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_TRUE(std::filesystem::exists(dir_.File("p3.xml")));
  EXPECT_EQ(ReadAnnotationXml(dir_.File("p3.xml")).annotation.regions.size(), 1u);
}

TEST_F(JobTest, AFileChangedOnDiskIsNotWrittenOverButToldOfInTheTitle) {
  OpenFolder(dir_.path());
  ASSERT_EQ(document_.pageCount(), 3);
  // Another program writes p1.xml; then the user changes p1.jpg's regions.
  const std::string theirs = dir_.WriteBytes("p1.xml", "written by another program\n");
  document_.AddRegion(0, Region{"table", "", {{10, 10}, {100, 10}, {100, 80}, {10, 80}}});
  const auto told = [&] { return Title().find("; press Ctrl+S to save it") != std::string::npos; };
  for (int waited = 0; !told() && waited < 20000; waited += 50) gui::Pump(50);
  EXPECT_TRUE(told()) << Title();
  EXPECT_NE(Title().find("p1.xml is not autosaved: "), std::string::npos) << Title();
  EXPECT_TRUE(document_.changed(0)) << "the work stays";
  std::ifstream in(theirs);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            "written by another program\n");
}

TEST_F(JobTest, HeldByAnotherVeldOrTurnedOffTheJobOpensWithoutAutosave) {
  // Each way autosave is off: the folder's lock held elsewhere (said in the
  // message), or `autosave=false` in the settings (said in the title only).
  // Ctrl+S saves either way.
  for (const bool held : {true, false}) {
    SCOPED_TRACE(held ? "lock held" : "autosave=false");
    JobLock other;
    if (held) {
      ASSERT_TRUE(other.Take(dir_.path()).ok());
    } else {
      QSettings().setValue(QStringLiteral("autosave"), false);
    }
    const Shown shown = OpenFolder(dir_.path());
    QSettings().remove(QStringLiteral("autosave"));
    EXPECT_EQ(shown.boxes, 1);
    EXPECT_EQ(shown.details.contains("Autosave is off"), held) << shown.details.toStdString();
    EXPECT_EQ(document_.pageCount(), 3);
    EXPECT_FALSE(dialog_->autosaving());
    EXPECT_NE(Title().find(" - autosave is off - "), std::string::npos) << Title();
    // Ctrl+S saves in place, and the title says so.
    document_.AddRegion(2, Region{"table", "", {{10, 10}, {100, 10}, {100, 80}, {10, 80}}});
    dialog_->OnSaveInPlace();
    EXPECT_TRUE(std::filesystem::exists(dir_.File("p3.xml")));
    EXPECT_EQ(Title().find("image: 3 pages - 3 regions - saved 1 page at "), 0u) << Title();
    std::filesystem::remove(dir_.File("p3.xml"));
    dialog_->OnImageWindowClose();  // nothing unsaved: closed unasked
    ASSERT_TRUE(document_.empty());
  }
}

TEST_F(JobTest, AFolderWithoutPageImagesSaysSoAndOpensNothing) {
  std::filesystem::create_directory(dir_.File("empty"));
  const Shown shown = OpenFolder(dir_.File("empty"));
  EXPECT_EQ(shown.boxes, 1);
  EXPECT_TRUE(shown.text.contains("no page images")) << shown.text.toStdString();
  EXPECT_TRUE(document_.empty());
  EXPECT_FALSE(dialog_->autosaving());
}

TEST_F(JobTest, SeveralImagesGivenAreAJobOfThoseImages) {
  dialog_->OpenJobImages({dir_.File("p3.jpg"), dir_.File("p1.jpg")});
  gui::Pump(100);
  ASSERT_EQ(document_.pageCount(), 2);
  EXPECT_EQ(document_.page(0).image.name, "p3.jpg") << "in the order given";
  EXPECT_EQ(document_.page(1).regions.size(), 2u) << "p1.xml beside p1.jpg is read";
  EXPECT_TRUE(dialog_->autosaving());
  EXPECT_TRUE(std::filesystem::exists(dir_.File(kJobLockName)));
  EXPECT_EQ(Title().find("image: 2 pages - 2 regions - "), 0u) << Title();
}

// Which arguments make a job: a folder alone, or several images and no
// annotation file.
TEST(ParseCommandLine, AFolderAloneOrSeveralImagesAreAJob) {
  testing::TempDir dir;
  const std::string folder = dir.path();
  const struct {
    std::vector<std::string> arguments;
    std::string jobFolder;
    bool jobOfImages;
    CommandLine::Action action;
  } cases[] = {
      {{folder}, folder, false, CommandLine::Action::kOpen},
      {{"a.jpg", "b.jpg"}, "", true, CommandLine::Action::kOpen},
      {{"a.jpg"}, "", false, CommandLine::Action::kOpen},
      {{"a.jpg", "b.jpg", "a.xml"}, "", false, CommandLine::Action::kOpen},
      {{folder, "a.jpg"}, "", false, CommandLine::Action::kError},
      {{folder, folder}, "", false, CommandLine::Action::kError},
      {{"--", folder}, folder, false, CommandLine::Action::kOpen},
  };
  for (const auto& c : cases) {
    const CommandLine command = ParseCommandLine(c.arguments);
    SCOPED_TRACE(c.arguments.size() > 1 ? c.arguments[0] + " " + c.arguments[1] : c.arguments[0]);
    EXPECT_EQ(command.action, c.action);
    EXPECT_EQ(command.jobFolder, c.jobFolder);
    EXPECT_EQ(command.jobOfImages, c.jobOfImages);
  }
}

}  // namespace
}  // namespace veld
