// The file dialogs of the three commands as a person uses them: "All files"
// lists every file, also one whose name has no dot, with the entry's text
// as the tool writes it, and a file named without an extension opens as it
// is named.
#include <filesystem>

#include <QComboBox>

#include "gui/dialog_steps.h"
#include "gui/main_dialog_fixture.h"

namespace veld {
namespace {

using testing::MakePage;

// Opens `folder` in a file dialog as a person does: its path typed as the
// name.
void GoTo(QFileDialog* dialog, const std::string& folder) {
  gui::TypeAndAccept(dialog, QString::fromStdString(folder));
  ASSERT_TRUE(gui::WaitUntil(
      [&] { return dialog->directory().absolutePath() == QString::fromStdString(folder); }));
}

class FileDialogTest : public MainDialogTest {
 protected:
  void SetUp() override {
    MainDialogTest::SetUp();
    dir_.WriteImage("page.jpg", MakePage(300, 400, cv::Scalar(0, 0, 255)));
    dir_.WriteBytes("a.xml", "<annotation/>");
    dir_.WriteBytes("README", "words");
  }

  // A JPEG file named `name`, whatever its name says.
  std::string WriteJpeg(const std::string& name, int width) {
    const std::string encoded =
        dir_.WriteImage(name + ".tmp.jpg", MakePage(width, 200, cv::Scalar(0, 255, 0)));
    std::filesystem::rename(encoded, dir_.File(name));
    return dir_.File(name);
  }
};

TEST_F(FileDialogTest, AllFilesListsNamesWithoutADotInEveryDialog) {
  const struct {
    const char* what;
    int button;
    QStringList types;
    const char* listedFirst;  // a file that the first entry lists
  } cases[] = {
      {"open image", kIdOpenImageFile, {"jpeg(*.jpg)", "All files(*.*)"}, "page.jpg"},
      {"open annotations", kIdOpenXml, {"xml(*.xml)", "All files(*.*)"}, "a.xml"},
      {"save annotations", kIdSaveXml, {"MyType Files (*.xml)", "All Files (*.*)", "PAGE XML (*.xml)"}, "a.xml"},
  };
  for (const auto& c : cases) {
    if (Grid().empty()) OpenImage(dir_.File("page.jpg"));
    QStringList types, firstListed, allListed;
    QString allShown;
    gui::OnModals({[&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      types = gui::FileTypes(dialog);
      GoTo(dialog, dir_.path());
      // The list is filled by a thread of the file system model: waited on.
      ASSERT_TRUE(gui::WaitUntil([&] { return gui::ListedNames(dialog).contains(c.listedFirst); }))
          << c.what << ": " << gui::ListedNames(dialog).join(", ").toStdString();
      firstListed = gui::ListedNames(dialog);
      // The person picks the second entry of the list with the arrow key.
      auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      ASSERT_NE(combo, nullptr);
      combo->setFocus();
      gui::PressKey(dialog, Qt::Key_Down);
      ASSERT_TRUE(gui::WaitUntil([&] { return gui::ListedNames(dialog).contains("README"); }))
          << c.what << ": " << gui::ListedNames(dialog).join(", ").toStdString();
      allListed = gui::ListedNames(dialog);
      allShown = gui::ShownFileType(dialog);
      gui::PressKey(dialog, Qt::Key_Escape);
    }});
    gui::Click(Button(*dialog_, c.button));
    gui::Pump(100);
    EXPECT_EQ(types, c.types) << c.what;
    EXPECT_TRUE(firstListed.contains(c.listedFirst)) << c.what;
    EXPECT_FALSE(firstListed.contains("README")) << c.what;
    EXPECT_EQ(allShown, c.types[1]) << c.what;
    for (const char* name : {"README", "page.jpg", "a.xml"}) {
      EXPECT_TRUE(allListed.contains(name))
          << c.what << ": " << name << " in " << allListed.join(", ").toStdString();
    }
  }
}

TEST_F(FileDialogTest, AnImageFileNamedWithoutAnExtensionOpensAsItIsNamed) {
  WriteJpeg("scan", 240);
  WriteJpeg("cover", 360);
  dir_.WriteImage("cover.jpg", MakePage(120, 200, cv::Scalar(255, 0, 0)));
  dir_.WriteImage("photo.jpg", MakePage(480, 200, cv::Scalar(255, 0, 0)));
  const struct {
    const char* typed;
    const char* opened;
    int width;
  } cases[] = {
      {"scan", "scan", 240},
      {"cover", "cover", 360},      // not cover.jpg: "cover" exists as typed
      {"photo", "photo.jpg", 480},  // the default extension, for a name that does not exist
  };
  for (const auto& c : cases) {
    OpenImage(dir_.File(c.typed));
    ASSERT_FALSE(Grid().imageNames.empty()) << c.typed;
    EXPECT_EQ(Grid().imageNames.back(), c.opened) << c.typed;
    EXPECT_EQ(Grid().imageWidths.back(), c.width) << c.typed;
  }
  EXPECT_EQ(Grid().size(), 3);
  EXPECT_NE(gui::ImageWindow(), nullptr);
}

// Qt would add nothing to a typed path with a dot in a folder's name; the
// name itself decides.
TEST_F(FileDialogTest, TheSaveDialogAddsTheExtensionBelowAFolderWithADot) {
  std::filesystem::create_directory(dir_.File("v1.2"));
  OpenImage(dir_.File("page.jpg"));
  gui::OnModals({[&](QWidget* modal) {
    gui::ChooseFile(modal, QString::fromStdString(dir_.File("v1.2/page-regions")));
  }});
  gui::Click(Button(*dialog_, kIdSaveXml));
  gui::Pump(100);
  EXPECT_TRUE(std::filesystem::exists(dir_.File("v1.2/page-regions.xml")));
  EXPECT_FALSE(std::filesystem::exists(dir_.File("v1.2/page-regions")));
}

}  // namespace
}  // namespace veld
