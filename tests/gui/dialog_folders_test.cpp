// Where the file dialogs start and what the save dialogs offer, through the
// real dialogs: each kind of dialog starts in the folder it used last, also
// in a later run; each save dialog offers the file the image's regions were
// loaded from, or the image's name with ".xml" beside it, so that Enter
// saves every page.
#include <filesystem>

#include <QDir>
#include <QLineEdit>

#include "gui/dialog_steps.h"
#include "gui/main_dialog_fixture.h"

namespace veld {
namespace {

using testing::MakePage;
using testing::ReadBytes;

const char kRegionsOfA[] =
    "<annotation><imageName>a.jpg</imageName><imageWidth>300</imageWidth>"
    "<imageHeight>400</imageHeight><textRegion><regionID>0</regionID>"
    "<regionType>title</regionType><regionCoordinate>20,20,280,20,280,60,20,60"
    "</regionCoordinate></textRegion></annotation>";

// What a file dialog showed when it came up.
struct Shown {
  std::string folder;
  std::string name;
};

QString NameField(QWidget* dialog) {
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  return name != nullptr ? name->text() : QString();
}

class DialogFoldersTest : public MainDialogTest {
 protected:
  void SetUp() override {
    MainDialogTest::SetUp();
    for (const char* folder : {"scans", "other", "gt"}) {
      std::filesystem::create_directory(dir_.File(folder));
    }
    dir_.WriteImage("scans/a.jpg", MakePage(300, 400, cv::Scalar(0, 0, 200)));
    dir_.WriteImage("other/b.png", MakePage(300, 400, cv::Scalar(0, 200, 0)));
    dir_.WriteBytes("gt/a-regions.xml", kRegionsOfA);
  }

  // The tool ended and started again: a new main dialog, the same settings.
  void Restart() {
    TearDown();
    document_.Clear();
    MainDialogTest::SetUp();
  }

  // Clicks `button`; its file dialog is noted, then `then` handles it.
  Shown Press(int button, const std::function<void(QWidget*)>& then,
              std::vector<gui::Step> after = {}) {
    Shown shown;
    std::vector<gui::Step> steps = {[&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr) << "a file dialog";
      shown = {dialog->directory().absolutePath().toStdString(), NameField(dialog).toStdString()};
      then(dialog);
    }};
    steps.insert(steps.end(), after.begin(), after.end());
    gui::OnModals(steps);
    gui::Click(Button(*dialog_, button));
    gui::Pump(100);
    EXPECT_EQ(QApplication::activeModalWidget(), dialog_.get()) << "no dialog left open";
    return shown;
  }

  static void Cancel(QWidget* dialog) { gui::PressKey(dialog, Qt::Key_Escape); }
  std::function<void(QWidget*)> Choose(const std::string& name) {
    return [=](QWidget* dialog) { gui::ChooseFile(dialog, QString::fromStdString(dir_.File(name))); };
  }
  std::string Folder(const std::string& name) { return dir_.File(name); }
};

TEST_F(DialogFoldersTest, EachKindOfDialogStartsInTheFolderItUsedLastAlsoInALaterRun) {
  const std::string working = QDir::currentPath().toStdString();
  EXPECT_EQ(Press(kIdOpenImageFile, Choose("scans/a.jpg")).folder, working) << "nothing used yet";
  EXPECT_EQ(Press(kIdOpenImageFile, Cancel).folder, Folder("scans"));
  EXPECT_EQ(Press(kIdOpenXml, Choose("gt/a-regions.xml"), {gui::Answer(QMessageBox::Ok)}).folder,
            working)
      << "annotation files are a kind of their own";
  EXPECT_EQ(Press(kIdOpenXml, Cancel).folder, Folder("gt"));
  EXPECT_EQ(Press(kIdOpenImageFile, Cancel).folder, Folder("scans"))
      << "an annotation file leaves the image dialog's folder alone";

  Restart();
  EXPECT_EQ(Press(kIdOpenImageFile, Choose("scans/a.jpg")).folder, Folder("scans"));
  EXPECT_EQ(Press(kIdOpenXml, Cancel).folder, Folder("gt"));

  // A remembered folder that is gone: the working folder again.
  std::filesystem::rename(dir_.File("scans"), dir_.File("scans-moved"));
  Restart();
  EXPECT_EQ(Press(kIdOpenImageFile, Cancel).folder, working);
}

TEST_F(DialogFoldersTest, EachSaveDialogOffersItsFileAndEnterSavesThere) {
  Press(kIdOpenImageFile, Choose("scans/a.jpg"));
  Press(kIdOpenImageFile, Choose("other/b.png"));
  Press(kIdOpenXml, Choose("gt/a-regions.xml"), {gui::Answer(QMessageBox::Ok)});
  ASSERT_EQ(Canvas().regions.size(), 1u);

  std::vector<Shown> offered;
  const auto pressEnter = [&](QWidget* modal) {
    ASSERT_NE(qobject_cast<QFileDialog*>(modal), nullptr) << "a save dialog";
    auto* dialog = static_cast<QFileDialog*>(modal);
    offered.push_back({dialog->directory().absolutePath().toStdString(),
                       NameField(dialog).toStdString()});
    gui::Pump(300);  // the dialog lists its folder
    gui::PressKey(dialog, Qt::Key_Return);
    EXPECT_TRUE(gui::WaitUntil([&] { return !dialog->isVisible(); }, 2000))
        << "Enter did not take " << NameField(dialog).toStdString();
  };
  gui::OnModals({pressEnter, pressEnter});
  gui::Click(Button(*dialog_, kIdSaveXml));
  gui::Pump(100);
  EXPECT_EQ(QApplication::activeModalWidget(), dialog_.get()) << "no question asked";

  ASSERT_EQ(offered.size(), 2u);
  EXPECT_EQ(offered[0].folder, Folder("gt")) << "the file a.jpg's regions were loaded from";
  EXPECT_EQ(offered[0].name, "a-regions.xml");
  EXPECT_EQ(offered[1].folder, Folder("other")) << "beside b.png";
  EXPECT_EQ(offered[1].name, "b.xml");
  EXPECT_NE(ReadBytes(dir_.File("gt/a-regions.xml")).find("<regionType>title</regionType>"),
            std::string::npos);
  EXPECT_NE(ReadBytes(dir_.File("other/b.xml")).find("<imageName>b.png</imageName>"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("scans/a.xml")));

  // The next annotation dialog starts where the last one saved.
  EXPECT_EQ(Press(kIdOpenImageFile, Choose("scans/a.jpg")).folder, Folder("other"));
  EXPECT_EQ(Press(kIdOpenXml, Cancel).folder, Folder("other"));
}

TEST_F(DialogFoldersTest, ALoadTakenBackNoLongerNamesTheFileToSaveTo) {
  Press(kIdOpenImageFile, Choose("scans/a.jpg"));
  Press(kIdOpenXml, Choose("gt/a-regions.xml"), {gui::Answer(QMessageBox::Ok)});
  gui::PressKey(gui::ImageView(), Qt::Key_Z, Qt::ControlModifier);
  gui::Pump(50);
  ASSERT_TRUE(Canvas().regions.empty()) << "the load is undone";
  const Shown shown = Press(kIdSaveXml, Cancel);
  EXPECT_EQ(shown.folder, Folder("scans"));
  EXPECT_EQ(shown.name, "a.xml");
}

}  // namespace
}  // namespace veld
