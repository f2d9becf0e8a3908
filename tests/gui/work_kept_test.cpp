// The paths on which work used to be lost, through the real windows, each
// question answered with its default button: another page opened after a
// load, an open cancelled, the same page opened twice, a page-content file
// changed on disk by another program, and saving while the work goes on.
#include <filesystem>

#include <QMessageBox>

#include "formats/format_table.h"
#include "gui/dialog_steps.h"
#include "gui/main_dialog_fixture.h"
#include "support/regions.h"
#include "support/xmllint.h"

namespace veld {
namespace {

using testing::Corners;
using testing::MakePage;
using testing::ReadBytes;

// A file of the tool's own dialect for a.jpg (1200 x 900), as the tool
// writes it: two regions.
const char kLoaded[] =
    "<annotation>\n    <imageName>a.jpg</imageName>\n"
    "    <imageWidth>1200</imageWidth>\n    <imageHeight>900</imageHeight>\n"
    "    <textRegion>\n        <regionID>0</regionID>\n        <regionType>title</regionType>\n"
    "        <regionCoordinate>120,90,600,90,600,450,120,450</regionCoordinate>\n"
    "    </textRegion>\n    <otherRegion>\n        <regionID>1</regionID>\n"
    "        <regionType>table</regionType>\n"
    "        <regionCoordinate>240,540,960,540,960,810,240,810</regionCoordinate>\n"
    "    </otherRegion>\n</annotation>\n";

class WorkKeptTest : public MainDialogTest {
 protected:
  void SetUp() override {
    MainDialogTest::SetUp();
    a_ = dir_.WriteImage("a.jpg", MakePage(1200, 900, cv::Scalar(40, 40, 200)));
    b_ = dir_.WriteImage("b.jpg", MakePage(800, 1000, cv::Scalar(200, 40, 40)));
    loaded_ = dir_.WriteBytes("a.xml", kLoaded);
  }

  // OpenXML of `path`, its message taken with OK.
  void OpenXml(const std::string& path) {
    gui::OnModals({[&](QWidget* d) { gui::ChooseFile(d, QString::fromStdString(path)); },
                   gui::Answer(QMessageBox::Ok)});
    gui::Click(Button(*dialog_, kIdOpenXml));
    gui::Pump(100);
  }

  // Ctrl+S in the image window, with `steps` for the dialogs it opens.
  void SaveInPlace(std::vector<gui::Step> steps,
                   std::shared_ptr<int> done = std::make_shared<int>(0)) {
    gui::OnModals(std::move(steps), done);
    gui::PressKey(gui::ImageView(), Qt::Key_S, Qt::ControlModifier);
    gui::Pump(100);
  }

  // Enter in a save dialog: the file offered, in the format shown first.
  static gui::Step TakeOffered(QString* title = nullptr, QString* shown = nullptr) {
    return [=](QWidget* modal) {
      ASSERT_NE(qobject_cast<QFileDialog*>(modal), nullptr) << "a save dialog";
      if (title != nullptr) *title = modal->windowTitle();
      if (shown != nullptr) *shown = gui::ShownFileType(modal);
      gui::PressKey(modal, Qt::Key_Return);
    };
  }

  std::vector<std::vector<cv::Point>> PageRegions(int page) const {
    std::vector<std::vector<cv::Point>> points;
    for (const Region& region : document_.page(page).regions) points.push_back(region.regionPoints);
    return points;
  }

  std::string a_, b_, loaded_;
};

TEST_F(WorkKeptTest, AnotherPageOpenedAfterALoadKeepsTheRegionsAndTheSaveWritesThemBack) {
  OpenImage(a_);
  OpenXml(loaded_);
  const auto before = PageRegions(0);
  ASSERT_EQ(before.size(), 2u);
  OpenImage(b_);  // no question: nothing is dropped
  ASSERT_EQ(Grid().size(), 2);
  EXPECT_EQ(PageRegions(0), before) << "in the page's own pixels, untouched";
  ExpectWindowShowsRegions("both pages, the loaded regions on the first");

  // The save, every dialog taken with Enter: the loaded file is offered and
  // gets its regions back byte for byte; b.jpg has none to save.
  QString firstTitle;
  auto done = std::make_shared<int>(0);
  gui::OnModals({TakeOffered(&firstTitle), gui::PressEscape()}, done);
  gui::Click(Button(*dialog_, kIdSaveXml));
  gui::Pump(100);
  EXPECT_EQ(*done, 2) << "one save dialog a page";
  EXPECT_EQ(firstTitle, "Save the annotations of a.jpg");
  EXPECT_EQ(ReadBytes(loaded_), kLoaded);
}

TEST_F(WorkKeptTest, ACancelledOpenAfterALoadKeepsEveryRegion) {
  OpenImage(a_);
  OpenXml(loaded_);
  const auto before = PageRegions(0);
  const cv::Mat shown = ShownCanvas();
  auto done = std::make_shared<int>(0);
  gui::OnModals({gui::PressEscape()}, done);
  gui::Click(Button(*dialog_, kIdOpenImageFile));
  gui::Pump(100);
  EXPECT_EQ(*done, 1) << "the file dialog alone";
  EXPECT_EQ(PageRegions(0), before);
  EXPECT_FALSE(document_.anyChanged());
  EXPECT_EQ(cv::norm(ShownCanvas(), shown, cv::NORM_INF), 0.0);
}

TEST_F(WorkKeptTest, TheSamePageOpenedTwiceIsOnePageAndSavedOnce) {
  OpenImage(a_);
  ClickCanvas(Qt::RightButton, 50, 50);
  ClickIntoTypeDialog(Qt::RightButton, 250, 250, [&](SelectType* d) { Choose(d, 1); });
  QString told;
  gui::OnModals({[&](QWidget* d) { gui::ChooseFile(d, QString::fromStdString(a_)); },
                 gui::Answer(QMessageBox::Ok, &told)});
  gui::Click(Button(*dialog_, kIdOpenImageFile));
  gui::Pump(100);
  EXPECT_TRUE(told.contains("is open already")) << told.toStdString();
  EXPECT_EQ(Grid().size(), 1) << "no second cell";
  EXPECT_EQ(gui::ImageWindow()->size(), QSize(600, 800));
  ASSERT_EQ(document_.regionCount(), 1u);

  auto done = std::make_shared<int>(0);
  SaveInPlace({TakeOffered()}, done);
  EXPECT_EQ(*done, 1) << "one save dialog for the one page";
  const ReadOutcome read = ReadAnnotationXml(dir_.File("a.xml"));
  ASSERT_EQ(read.result, ReadResult::kRead) << read.reason;
  EXPECT_EQ(read.annotation.regions.size(), 1u);
}

TEST_F(WorkKeptTest, CtrlSSavesInPlaceKeepsTheWindowAndASecondOneWritesNothing) {
  OpenImage(a_);
  OpenXml(loaded_);
  // A third region: the page's file is the loaded one, written without a
  // question, and the window stays with every region.
  ClickCanvas(Qt::RightButton, 400, 500);
  ClickIntoTypeDialog(Qt::RightButton, 550, 700, [&](SelectType* d) { Choose(d, 13); });
  ASSERT_TRUE(document_.anyChanged());
  auto done = std::make_shared<int>(0);
  SaveInPlace({}, done);
  EXPECT_EQ(QApplication::activeModalWidget(), dialog_.get()) << "nothing asked";
  const ReadOutcome read = ReadAnnotationXml(loaded_);
  ASSERT_EQ(read.result, ReadResult::kRead) << read.reason;
  EXPECT_EQ(read.annotation.regions.size(), 3u);
  ASSERT_NE(gui::ImageWindow(), nullptr) << "the window stays";
  EXPECT_EQ(Canvas().regions.size(), 3u);
  EXPECT_FALSE(document_.anyChanged());
  EXPECT_EQ(gui::ImageWindow()->windowTitle().indexOf("not saved"), -1);
  ExpectWindowShowsRegions();

  // Nothing changed since: nothing asked, nothing written.
  std::filesystem::remove(loaded_);
  SaveInPlace({});
  EXPECT_EQ(QApplication::activeModalWidget(), dialog_.get());
  EXPECT_FALSE(std::filesystem::exists(loaded_));
}

// A page-content file with text lines and text, loaded and edited, then
// changed on disk by another program.
class ChangedSourceTest : public WorkKeptTest {
 protected:
  void SetUp() override {
    WorkKeptTest::SetUp();
    if (!testing::HaveXmllint()) GTEST_SKIP() << "xmllint is missing";
    const std::string original =
        std::string(VELD_TEST_DATA_DIR) + "/page/ocrd-tesserocr_PPN860789411-0001.xml";
    file_ = dir_.File("page.xml");
    std::filesystem::copy_file(original, file_);
    std::filesystem::permissions(file_, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    OpenImage(dir_.WriteImage("00000001.tif", MakePage(2018, 2529, cv::Scalar(90, 90, 90))));
    OpenXml(file_);
    ASSERT_EQ(document_.regionCount(), 17u);
    // A new region, then another program writes the file.
    ClickCanvas(Qt::RightButton, 400, 600);
    ClickIntoTypeDialog(Qt::RightButton, 520, 690, [&](SelectType* d) { Choose(d, 14); });
    changed_ = ReadBytes(file_) + "<!-- written by another program -->\n";
    dir_.WriteBytes("page.xml", changed_);
  }

  std::string Count(const std::string& path, const std::string& name) {
    return testing::XPathValue(path, "count(//*[local-name()='" + name + "'])");
  }

  std::string file_, changed_;
};

TEST_F(ChangedSourceTest, SavingOntoItAsksAndAnotherFileGetsEveryRegionLineAndText) {
  // Ctrl+S: the question, answered with its default (No), then a save
  // dialog for another file.
  const std::string other = dir_.File("other.xml");
  QString question, shown;
  auto done = std::make_shared<int>(0);
  SaveInPlace({gui::Answer(QMessageBox::No, &question),
               [&](QWidget* modal) {
                 shown = gui::ShownFileType(modal);
                 gui::ChooseFile(modal, QString::fromStdString(other));
               }},
              done);
  EXPECT_EQ(*done, 2);
  EXPECT_TRUE(question.contains("has changed on disk")) << question.toStdString();
  EXPECT_EQ(shown, "PAGE XML (*.xml)");
  EXPECT_EQ(ReadBytes(file_), changed_) << "the other program's file is left alone";
  std::string report;
  const std::string schema =
      std::string(VELD_CORPUS_DIR) + "/../schemas/pagecontent-2019-07-15.xsd";
  if (std::filesystem::exists(schema)) {
    EXPECT_TRUE(testing::ValidatesAgainst(schema, other, &report)) << report;
  }
  const std::string original =
      std::string(VELD_TEST_DATA_DIR) + "/page/ocrd-tesserocr_PPN860789411-0001.xml";
  EXPECT_EQ(Count(other, "TextLine"), Count(original, "TextLine"));
  EXPECT_EQ(Count(other, "TextEquiv"), Count(original, "TextEquiv"));
  EXPECT_EQ(Count(other, "ChartRegion"), "1") << "the new region";
  EXPECT_FALSE(document_.anyChanged());
}

TEST_F(ChangedSourceTest, OverwriteIsTheUsersChoice) {
  QString question;
  SaveInPlace({gui::Answer(QMessageBox::Yes, &question)});
  EXPECT_TRUE(question.contains("has changed on disk")) << question.toStdString();
  EXPECT_NE(ReadBytes(file_), changed_);
  EXPECT_EQ(Count(file_, "ChartRegion"), "1");
  EXPECT_FALSE(document_.anyChanged());
}

}  // namespace
}  // namespace veld
