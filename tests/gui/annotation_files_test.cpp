// Saving and reopening annotation files through the real save and open
// dialogs, and the questions that keep unsaved regions from being lost.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QLineEdit>
#include <QMessageBox>

#include "gui/dialog_steps.h"
#include "gui/main_dialog_fixture.h"
#include "views/draw_regions.h"

namespace veld {
namespace {

using testing::MakePage;
using testing::ReadBytes;

using gui::Answer;
using gui::OnModals;

// Fixture for tests that press the main dialog's buttons while queued steps answer the dialogs
// those raise, one step per dialog in the order they open. The two pages differ in size, so their
// canvas coordinates scale differently.
class AnnotationFilesTest : public MainDialogTest {
 protected:
  void SetUp() override {
    MainDialogTest::SetUp();
    a_ = dir_.WriteImage("a.jpg", MakePage(1200, 900, cv::Scalar(40, 40, 200)));
    b_ = dir_.WriteImage("b.jpg", MakePage(800, 1000, cv::Scalar(200, 40, 40)));
  }

  // Marks a region the way a user does: one right click sets the first corner, the second sets the
  // opposite corner and raises the type dialog, where `type` is chosen. Coordinates are canvas
  // pixels, not page pixels, so the region lands on whichever page is shown there.
  void Mark(int x1, int y1, int x2, int y2, int type) {
    ClickCanvas(Qt::RightButton, x1, y1);
    ClickIntoTypeDialog(Qt::RightButton, x2, y2, [&](SelectType* d) { Choose(d, type); });
  }

  // A save dialog step: checks it is for `image`, then chooses `path`.
  std::function<void(QWidget*)> SaveAs(const std::string& image, const std::string& path) {
    // Captured by value, because the step runs after SaveAs has returned and its string arguments
    // may be gone.
    return [=](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr) << "a save dialog for " << image;
      // Recorded before the file is chosen, so a save dialog whose path later fails is counted as
      // well.
      titles_.push_back(dialog->windowTitle());
      EXPECT_TRUE(dialog->windowTitle().contains(QString::fromStdString(image)));
      gui::ChooseFile(dialog, QString::fromStdString(path));
    };
  }

  static gui::Step Cancel() { return gui::PressEscape(); }

  // The steps are handed over before the click, because the dialogs open while the command is
  // running and must find their answers waiting.
  void ClickButtonWithModals(int id, std::vector<std::function<void(QWidget*)>> steps) {
    OnModals(std::move(steps));
    gui::Click(Button(*dialog_, id));
    gui::Pump(100);
  }

  std::string a_, b_;
  // Titles of the save dialogs answered through SaveAs, in order. The list is not cleared between
  // commands, so a count covers the whole test so far.
  QStringList titles_;
};

TEST_F(AnnotationFilesTest, MarkSaveReopenEditAndSaveAgain) {
  OpenImage(a_);
  OpenImage(b_);
  // With two pages open, each takes a 600 x 400 cell, a.jpg above b.jpg. For a.jpg one canvas
  // pixel is 1200/600 = 2 page pixels across and 900/400 = 2.25 down, so corner (150, 100) is
  // saved as (300, 225).
  Mark(150, 100, 450, 300, 13);  // a table on a.jpg
  Mark(60, 500, 540, 700, 1);    // a paragraph on b.jpg
  // Marked after the paragraph on b.jpg, yet saved with regionID 1: ids count within one image,
  // not across the canvas.
  Mark(20, 320, 100, 380, 12);   // a graphic on a.jpg

  QStringList filters;
  QString initialName;
  const std::string aFile = dir_.File("a-regions");  // the dialog adds ".xml"
  const std::string bFile = dir_.File("b.xml");
  // The first dialog is inspected before SaveAs accepts it, since its file types and suggested
  // name can be read only while it is open. One press of the button then raises a second dialog
  // for b.jpg.
  ClickButtonWithModals(kIdSaveXml, {[&](QWidget* modal) {
                                       auto* d = qobject_cast<QFileDialog*>(modal);
                                       ASSERT_NE(d, nullptr);
                                       filters = gui::FileTypes(d);
                                       initialName = d->findChild<QLineEdit*>("fileNameEdit")->text();
                                       SaveAs("a.jpg", aFile)(modal);
                                     },
                                     SaveAs("b.jpg", bFile)});
  EXPECT_EQ(filters, QStringList({"MyType Files (*.xml)", "All Files (*.*)", "PAGE XML (*.xml)"}));
  EXPECT_EQ(initialName, "a.xml") << "the image's name, .xml in place of its extension";
  EXPECT_EQ(titles_.size(), 2);
  // The whole file is compared, so order, indentation and element names all count. The element
  // depends on the type: a table is written as otherRegion, a graphic as imageRegion. The four
  // corners run clockwise from the top left.
  EXPECT_EQ(ReadBytes(aFile + ".xml"),
            "<annotation>\n"
            "    <imageName>a.jpg</imageName>\n"
            "    <imageWidth>1200</imageWidth>\n"
            "    <imageHeight>900</imageHeight>\n"
            "    <otherRegion>\n"
            "        <regionID>0</regionID>\n"
            "        <regionType>table</regionType>\n"
            "        <regionCoordinate>300,225,900,225,900,675,300,675</regionCoordinate>\n"
            "    </otherRegion>\n"
            "    <imageRegion>\n"
            "        <regionID>1</regionID>\n"
            "        <regionType>graphic</regionType>\n"
            "        <regionCoordinate>40,720,200,720,200,855,40,855</regionCoordinate>\n"
            "    </imageRegion>\n"
            "</annotation>\n");
  // b.jpg starts at canvas y 400, so the click at y 500 is 100 down its cell. Scaled by 1000/400
  // that gives 250, and x 60 scaled by 800/600 gives 80.
  EXPECT_NE(ReadBytes(bFile).find("<regionCoordinate>80,250,720,250,720,750,80,750<"),
            std::string::npos);
  EXPECT_EQ(gui::ImageWindow(), nullptr) << "the image window is closed";
  EXPECT_FALSE(Button(*dialog_, kIdOpenXml)->isEnabled());
  EXPECT_TRUE(Grid().empty());

  // Later: the page again, its file loaded back onto it.
  OpenImage(a_);
  // Two steps: the file dialog, then the message that follows the load, which must be dismissed
  // for the command to finish.
  ClickButtonWithModals(kIdOpenXml, {[&](QWidget* modal) {
                          gui::ChooseFile(modal, QString::fromStdString(aFile + ".xml"));
                        },
                        Answer(QMessageBox::Ok, nullptr)});
  // An ASSERT, because the next check indexes the list and must not run on an empty one. In the
  // larger cell, page point (300, 225) is drawn at 300 x 600/1200 = 150 and 225 x 800/900 = 200.
  ASSERT_EQ(Canvas().regions.size(), 2u);
  // Alone on the canvas now, a.jpg fills a 600 x 800 cell.
  EXPECT_EQ(Canvas().regions[0].regionPoints[0], cv::Point(150, 200));
  ASSERT_NE(gui::ImageWindow(), nullptr);
  // The infinity norm is the largest difference in any pixel channel, so 0 means the window shows
  // exactly what a fresh drawing of the regions gives.
  EXPECT_EQ(cv::norm(ShownCanvas(), DrawRegions(Grid(), Canvas()),
                     cv::NORM_INF),
            0.0);

  // Edited and saved over the same file.
  Mark(300, 600, 500, 700, 6);
  ClickButtonWithModals(kIdSaveXml, {SaveAs("a.jpg", aFile + ".xml")});
  const std::string saved = ReadBytes(aFile + ".xml");
  // The loaded table keeps its page coordinates although it was marked in a 400 pixel high cell
  // and is now saved from an 800 pixel one.
  EXPECT_NE(saved.find("<regionCoordinate>300,225,900,225,900,675,300,675<"), std::string::npos);
  EXPECT_NE(saved.find("<regionType>footnote</regionType>"), std::string::npos);
  // The new region is numbered on from the loaded ones, which hold ids 0 and 1.
  EXPECT_NE(saved.find("<regionID>2</regionID>"), std::string::npos);
}

TEST_F(AnnotationFilesTest, AFileThatCannotBeWrittenIsReportedAndAnotherPathChosen) {
  OpenImage(a_);
  Mark(10, 10, 200, 200, 3);
  // A plain file used as a folder: no path below it can be created, so the write fails whatever
  // the user's permissions are.
  const std::string blocker = dir_.WriteBytes("not-a-folder", "x");
  const std::string good = dir_.File("good.xml");
  QString message;
  // The failed write raises a message and then the save dialog for the same image again, so the
  // regions are still there to be saved to the second path.
  ClickButtonWithModals(kIdSaveXml, {SaveAs("a.jpg", blocker + "/a.xml"),
                                     Answer(QMessageBox::Ok, &message), SaveAs("a.jpg", good)});
  EXPECT_TRUE(message.contains(QString::fromStdString(blocker + "/a.xml"))) << message.toStdString();
  EXPECT_NE(ReadBytes(good).find("<regionType>title</regionType>"), std::string::npos);
  EXPECT_EQ(titles_.size(), 2) << "the same image was offered again";
}

TEST_F(AnnotationFilesTest, CancellingTheSaveOfAnImageWithRegionsAsksFirst) {
  OpenImage(a_);
  OpenImage(b_);
  Mark(10, 10, 200, 200, 3);  // on a.jpg only
  QString question;
  const std::string kept = dir_.File("kept.xml");
  // Cancelling the save of a.jpg raises the question. No means the regions are not to be dropped,
  // so its save dialog returns, and once that is accepted the command moves on to b.jpg.
  ClickButtonWithModals(kIdSaveXml, {Cancel(), Answer(QMessageBox::No, &question),
                                     SaveAs("a.jpg", kept),
                                     Cancel()});  // b.jpg has no regions: no question
  EXPECT_TRUE(question.contains("a.jpg")) << question.toStdString();
  EXPECT_TRUE(std::filesystem::exists(kept));
  // The main dialog is itself modal, so a leftover file dialog or message would be the active
  // modal widget in its place.
  EXPECT_EQ(QApplication::activeModalWidget(), dialog_.get()) << "no dialog left open";

  // Dropping after the question: no file, and the grid is emptied all the same.
  OpenImage(a_);
  Mark(10, 10, 200, 200, 3);
  ClickButtonWithModals(kIdSaveXml, {Cancel(), Answer(QMessageBox::Yes, nullptr)});
  EXPECT_TRUE(Grid().empty());
  // Regions dropped on purpose no longer count as unsaved changes.
  EXPECT_FALSE(document_.anyChanged());
}

TEST_F(AnnotationFilesTest, LeavingWithUnsavedRegionsAsksFirstAndOpeningKeepsThem) {
  OpenImage(a_);
  Mark(10, 10, 200, 200, 3);
  QString question;
  // Queued before the key press for the same reason as before a click: the question opens while
  // Escape is being handled.
  OnModals({Answer(QMessageBox::No, &question)});
  gui::PressKey(dialog_.get(), Qt::Key_Escape);
  gui::Pump(50);
  EXPECT_TRUE(dialog_->isVisible()) << "No keeps the tool open";
  EXPECT_FALSE(question.isEmpty());
  EXPECT_NE(gui::ImageWindow(), nullptr);

  // Opening another image drops nothing, so it asks nothing: the file
  // dialog comes at once, and its Cancel leaves everything as it is.
  ClickButtonWithModals(kIdOpenImageFile, {gui::PressEscape()});
  EXPECT_EQ(Canvas().regions.size(), 1u);
  EXPECT_EQ(Grid().size(), 1);

  // The Exit button asks the same kind of question as Escape. Yes leaves without saving and takes
  // the image window down too.
  ClickButtonWithModals(kIdExit, {Answer(QMessageBox::Yes, nullptr)});
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(gui::ImageWindow(), nullptr);
}

TEST_F(AnnotationFilesTest, OpenXmlReportsWhatItCannotUse) {
  // With no image open there is nothing to draw on.
  dialog_->EnableDlgItem(kIdOpenXml, true);
  QString message;
  ClickButtonWithModals(kIdOpenXml, {Answer(QMessageBox::Ok, &message)});
  EXPECT_TRUE(message.contains("image")) << message.toStdString();
  EXPECT_EQ(document_.regionCount(), 0u);

  OpenImage(a_);
  // The third coordinate, "x9", is not a number. The XML itself is well formed, so the failure
  // comes from reading the region and not from parsing the file.
  const std::string broken = dir_.WriteBytes(
      "broken.xml",
      "<annotation><imageName>a.jpg</imageName><imageWidth>1200</imageWidth>"
      "<imageHeight>900</imageHeight><textRegion><regionCoordinate>1,2,x9,4"
      "</regionCoordinate></textRegion></annotation>");
  ClickButtonWithModals(kIdOpenXml,
                        {[&](QWidget* d) { gui::ChooseFile(d, QString::fromStdString(broken)); },
                         Answer(QMessageBox::Ok, &message)});
  EXPECT_TRUE(message.contains(QString::fromStdString(broken))) << message.toStdString();
  EXPECT_EQ(document_.regionCount(), 0u) << "the regions stay as they were";
  // A file that failed to load must not be listed among the page's loaded files either.
  EXPECT_TRUE(document_.page(0).loadedFiles.empty());
}

// Files no writer produced, through the real command: a file nested 100,000
// elements deep (which would overflow TinyXML's recursion) and a file that is
// no XML at all are reported by name, and what was loaded before stays.
TEST_F(AnnotationFilesTest, OpenXmlReportsHostileFilesAndKeepsWhatWasLoaded) {
  OpenImage(a_);
  const std::string good = dir_.WriteBytes(
      "good.xml",
      "<annotation><imageName>a.jpg</imageName><imageWidth>1200</imageWidth>"
      "<imageHeight>900</imageHeight><textRegion><regionID>0</regionID><regionType>title"
      "</regionType><regionCoordinate>120,90,600,90,600,450,120,450</regionCoordinate>"
      "</textRegion></annotation>");
  ClickButtonWithModals(kIdOpenXml,
                        {[&](QWidget* d) { gui::ChooseFile(d, QString::fromStdString(good)); },
                         Answer(QMessageBox::Ok, nullptr)});
  ASSERT_EQ(Canvas().regions.size(), 1u);
  // The picture after the good load is the baseline that each bad file below must leave unchanged.
  const cv::Mat shown = ShownCanvas();

  // The elements are never closed, yet the expected reason is the depth limit and not a missing
  // end tag.
  std::string deep = "<annotation><imageName>a.jpg</imageName>";
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  const struct {
    std::string file, bytes, reason;
  } cases[] = {
      {"deep.xml", deep, "nested deeper than 1000 levels"},
      {"words.xml", "these are words, not XML", "no XML element"},
  };
  // Both files go through the same open dialog one after the other, so the second case also shows
  // that the first left the command usable.
  for (const auto& c : cases) {
    const std::string path = dir_.WriteBytes(c.file, c.bytes);
    QString message;
    ClickButtonWithModals(kIdOpenXml,
                          {[&](QWidget* d) { gui::ChooseFile(d, QString::fromStdString(path)); },
                           Answer(QMessageBox::Ok, &message)});
    EXPECT_TRUE(message.contains(QString::fromStdString(path))) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromStdString(c.reason))) << message.toStdString();
    EXPECT_EQ(Canvas().regions.size(), 1u) << c.file;
    EXPECT_EQ(cv::norm(ShownCanvas(), shown, cv::NORM_INF), 0.0) << c.file;
  }
}

TEST_F(AnnotationFilesTest, APolygonFileOnARealPage) {
  const std::string corpus = testing::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no shared corpus beside this checkout";
  // The file describes "img1.jpg" of 2560 x 1920; a real page takes that name.
  const std::string page = dir_.File("img1.jpg");
  std::filesystem::copy_file(corpus + "/pages/kraken_input.jpg", page);
  OpenImage(page);
  ClickButtonWithModals(kIdOpenXml, {[&](QWidget* d) {
                          gui::ChooseFile(d, QString::fromStdString(
                                                 corpus + "/labelme/LabelMeAnnotationTool_img1_2014-07-25.xml"));
                        },
                        Answer(QMessageBox::Ok, nullptr)});
  ASSERT_EQ(Canvas().regions.size(), 15u);
  // The corner checked below is cut, not rounded: 1078 x 600/2560 = 252.66 becomes 252, and 858 x
  // 800/1920 = 357.5 becomes 357.
  const Region window = Canvas().regions[0];
  EXPECT_EQ(window.regionType, "window");
  // (1078, 858) of 2560 x 1920 in a 600 x 800 cell.
  EXPECT_EQ(window.regionPoints[0], cv::Point(252, 357));
  EXPECT_EQ(cv::norm(ShownCanvas(), DrawRegions(Grid(), Canvas()),
                     cv::NORM_INF),
            0.0);
}

// Repeats opening and saving, so that a small loss in converting coordinates or text would add up
// and show.
class ReopenCyclesTest : public AnnotationFilesTest {
 protected:
  // A real scanned page when the corpus is there, a made-up one otherwise.
  std::string Page() {
    // Both branches use the same file name, because Cycle expects it in the title of the save
    // dialog.
    const std::string page = dir_.File("congress.jpg");
    const std::string corpus = testing::CorpusDir();
    if (!corpus.empty()) {
      std::filesystem::copy_file(corpus + "/pages/ocrmypdf_congress.jpg", page);
    } else {
      dir_.WriteImage("congress.jpg", MakePage(1000, 1520, cv::Scalar(10, 10, 10)));
    }
    return page;
  }

  // Opens `page`, loads `in` onto it and saves it as `out`, all through the dialogs.
  void Cycle(const std::string& page, const std::string& in, const std::string& out) {
    // Opened anew in each cycle, because saving empties the grid.
    OpenImage(page);
    ClickButtonWithModals(kIdOpenXml, {[&](QWidget* d) {
                            gui::ChooseFile(d, QString::fromStdString(in));
                          },
                          Answer(QMessageBox::Ok, nullptr)});
    // A failed ASSERT leaves only this helper, before anything is saved; the calling test goes on
    // to its own comparison.
    ASSERT_FALSE(Canvas().regions.empty());
    ClickButtonWithModals(kIdSaveXml, {SaveAs("congress.jpg", out)});
  }
};

TEST_F(ReopenCyclesTest, AFileOfTheToolIsSavedByteForByteTenTimes) {
  const std::string page = Page();
  OpenImage(page);
  // On the made-up 1000 x 1520 page these corners fall between page pixels: x 37 is 61.67 and y 41
  // is 77.9. The first save settles them on whole numbers, which must then hold.
  Mark(37, 41, 563, 129, 3);
  Mark(51, 200, 333, 777, 1);
  const std::string first = dir_.File("cycle0.xml");
  ClickButtonWithModals(kIdSaveXml, {SaveAs("congress.jpg", first)});
  for (int cycle = 1; cycle <= 10; ++cycle) {
    const std::string next = dir_.File("cycle" + std::to_string(cycle) + ".xml");
    // Each cycle loads what the previous one saved, while the comparison is always with the first
    // file, so slow drift cannot pass.
    Cycle(page, dir_.File("cycle" + std::to_string(cycle - 1) + ".xml"), next);
    ASSERT_EQ(ReadBytes(next), ReadBytes(first)) << "cycle " << cycle;
  }
}

TEST_F(ReopenCyclesTest, APolygonFileKeepsItsPointsOverTenSaves) {
  const std::string page = Page();
  // A five-point polygon in another annotation format, with CRLF line ends. Its stated size of
  // 1000 x 1520 equals that of the made-up page.
  const std::string polygon = dir_.WriteBytes(
      "polygon.xml",
      "<annotation>\r\n<filename>congress.jpg</filename>\r\n<object><name>paragraph</name>"
      "<deleted>0</deleted><id>0</id><polygon><pt><x>83</x><y>311</y></pt><pt><x>917</x>"
      "<y>307</y></pt><pt><x>921</x><y>603</y></pt><pt><x>79</x><y>611</y></pt><pt><x>81</x>"
      "<y>457</y></pt></polygon></object>\r\n<imagesize><nrows>1520</nrows><ncols>1000</ncols>"
      "</imagesize></annotation>\r\n");
  Cycle(page, polygon, dir_.File("cycle1.xml"));
  // The input is in a different format, so the first saved file, not the input, is the baseline
  // for the later cycles.
  const std::string first = ReadBytes(dir_.File("cycle1.xml"));
  // The points come back exactly. Had they been recomputed from the canvas of a 1000 pixel wide
  // page, x 83 would be drawn at 49 (49.8 cut) and return as about 81.67.
  EXPECT_NE(first.find("<regionCoordinate>83,311,917,307,921,603,79,611,81,457<"),
            std::string::npos)
      << first;
  for (int cycle = 2; cycle <= 10; ++cycle) {
    const std::string next = dir_.File("cycle" + std::to_string(cycle) + ".xml");
    Cycle(page, dir_.File("cycle" + std::to_string(cycle - 1) + ".xml"), next);
    ASSERT_EQ(ReadBytes(next), first) << "cycle " << cycle;
  }
}

}  // namespace
}  // namespace veld
