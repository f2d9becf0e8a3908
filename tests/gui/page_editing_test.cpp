// Correcting the layout of an OCR engine's page-content file through the real
// windows: the file opened onto its page, regions retyped, re-marked, deleted
// and added with the mouse and the type dialog, and saved back onto itself
// through the real save dialog. The saved file must be the same document but
// for those edits, as xmllint's canonical XML shows, and stay valid.
#include <filesystem>

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>

#include "gui/dialog_steps.h"
#include "gui/main_dialog_fixture.h"
#include "views/grid_layout.h"
#include "support/xmllint.h"

namespace veld {
namespace {

using testing::CanonicalXml;
using testing::MakePage;

// OCR output of a 2018 x 2529 page (see tests/data/page/SOURCES.md): 17
// regions, 19 text lines with their words and text, a reading order.
const char kOcrFile[] = "ocrd-tesserocr_PPN860789411-0001.xml";
const char kOcrImage[] = "00000001.tif";  // its imageFilename, "DEFAULT/00000001.tif"
constexpr int kPageWidth = 2018;
constexpr int kPageHeight = 2529;

// A canvas point of the one page (a 600 x 800 cell) in the page's pixels, as
// the split converts it: the ratio first, then truncation.
cv::Point InPage(int x, int y) {
  return {static_cast<int>(x * (static_cast<double>(kPageWidth) / kCanvasWidth)),
          static_cast<int>(y * (static_cast<double>(kPageHeight) / kCanvasHeight))};
}

std::string PagePoints(cv::Point a, cv::Point b) {
  const auto point = [](int x, int y) { return std::to_string(x) + "," + std::to_string(y); };
  return point(a.x, a.y) + " " + point(b.x, a.y) + " " + point(b.x, b.y) + " " + point(a.x, b.y);
}

// `text` with its one occurrence of `from` replaced by `to`; a failure when
// `from` is not there exactly once.
std::string ReplaceOnce(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << "not found: " << from;
  if (at == std::string::npos) return text;
  EXPECT_EQ(text.find(from, at + 1), std::string::npos) << "found twice: " << from;
  return text.replace(at, from.size(), to);
}

// `text` without the element whose start tag begins with `start` and ends at
// the first `end` after it, and without the line's indent before it.
std::string WithoutElement(std::string text, const std::string& start, const std::string& end) {
  const std::size_t at = text.find(start);
  EXPECT_NE(at, std::string::npos) << "not found: " << start;
  if (at == std::string::npos) return text;
  const std::size_t from = text.find_last_not_of(' ', at - 1);  // at the line end before it
  const std::size_t to = text.find(end, at) + end.size();
  return text.erase(from, to - from);
}

class PageEditingTest : public MainDialogTest {
 protected:
  void SetUp() override {
    MainDialogTest::SetUp();
    if (!testing::HaveXmllint()) GTEST_SKIP() << "xmllint is missing";
    original_ = std::string(VELD_TEST_DATA_DIR) + "/page/" + kOcrFile;
    file_ = dir_.File(kOcrFile);
    std::filesystem::copy_file(original_, file_);
    // A user's own copy, whatever the checkout's files allow.
    std::filesystem::permissions(file_, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    page_ = dir_.WriteImage(kOcrImage, MakePage(kPageWidth, kPageHeight, cv::Scalar(90, 90, 90)));
  }

  // The canvas point of a region of the file (the page fills the 600 x 800
  // cell): the middle of its box.
  static cv::Point OnCanvas(int x1, int y1, int x2, int y2) {
    return {(x1 + x2) / 2 * kCanvasWidth / kPageWidth, (y1 + y2) / 2 * kCanvasHeight / kPageHeight};
  }

  void Select(cv::Point at) {
    ClickCanvas(Qt::LeftButton, at.x, at.y);
    ASSERT_EQ(dialog_->marker().state(), kSelected) << "a region selected at " << at;
  }

  // Whether the file at `path` validates against the 2019 schema; true,
  // with a note, where the shared schema is not there.
  static bool Valid2019(const std::string& path, std::string* report) {
    const std::string schema =
        std::string(VELD_CORPUS_DIR) + "/../schemas/pagecontent-2019-07-15.xsd";
    if (!std::filesystem::exists(schema)) {
      std::printf("The schema check is left out: %s is missing.\n", schema.c_str());
      return true;
    }
    return testing::ValidatesAgainst(schema, path, report);
  }

  std::string original_, file_, page_;
};

TEST_F(PageEditingTest, AnOcrFileEditedInTheWindowIsTheSameDocumentButForTheEdits) {
  OpenImage(page_);
  QString loaded;
  gui::OnModals({[&](QWidget* modal) { gui::ChooseFile(modal, QString::fromStdString(file_)); },
                 gui::Answer(QMessageBox::Ok, &loaded)});
  gui::Click(Button(*dialog_, kIdOpenXml));
  gui::Pump(100);
  EXPECT_EQ(loaded, "17 regions drawn.");
  ASSERT_EQ(Canvas().regions.size(), 17u);
  ExpectWindowShowsRegions("loaded");

  // Retyped: the heading "region0001" (604,108 - 1147,201), a paragraph as
  // read, becomes a title.
  const cv::Point heading = OnCanvas(604, 108, 1147, 201);
  Select(heading);
  ClickIntoTypeDialog(Qt::MiddleButton, heading.x, heading.y,
                      [&](SelectType* d) { Choose(d, 3); });
  EXPECT_EQ(Canvas().regions[1].regionType, "title");

  // Re-marked: "region0004" (784,484 - 937,526) gets a box of its own,
  // still a paragraph.
  Select(OnCanvas(784, 484, 937, 526));
  ClickCanvas(Qt::LeftButton, 230, 148);
  ClickIntoTypeDialog(Qt::LeftButton, 290, 171, [&](SelectType* d) { Choose(d, 1); });

  // Deleted: "region0002" (447,220 - 1271,271) with its line and words.
  const cv::Point gone = OnCanvas(447, 220, 1271, 271);
  Select(gone);
  ClickCanvas(Qt::RightButton, gone.x, gone.y);
  ASSERT_EQ(Canvas().regions.size(), 16u);

  // Added: a chart the engine missed.
  ClickCanvas(Qt::RightButton, 400, 600);
  ClickIntoTypeDialog(Qt::RightButton, 520, 690, [&](SelectType* d) { Choose(d, 14); });
  ASSERT_EQ(Canvas().regions.size(), 17u);
  ExpectWindowShowsRegions("edited");

  // Saved onto the file itself as PAGE XML, which the dialog offers first
  // for regions read from a page-content file; once cancelled (the regions
  // are kept), then chosen.
  QStringList types;
  QString shownFirst, shownAgain, offered, dropQuestion;
  gui::OnModals({[&](QWidget* modal) {
                   types = gui::FileTypes(modal);
                   shownFirst = gui::ShownFileType(modal);
                   gui::PressKey(modal, Qt::Key_Escape);
                 },
                 gui::Answer(QMessageBox::No, &dropQuestion),
                 [&](QWidget* modal) {
                   shownAgain = gui::ShownFileType(modal);
                   auto* name = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                   if (name != nullptr) offered = name->text();
                   gui::ChooseFile(modal, QString::fromStdString(file_));
                 }});
  gui::Click(Button(*dialog_, kIdSaveXml));
  gui::Pump(100);
  EXPECT_EQ(QApplication::activeModalWidget(), dialog_.get()) << "no question about the file";
  EXPECT_EQ(types, QStringList({"MyType Files (*.xml)", "All Files (*.*)", "PAGE XML (*.xml)"}));
  EXPECT_EQ(shownFirst, "PAGE XML (*.xml)");
  EXPECT_EQ(shownAgain, "PAGE XML (*.xml)");
  EXPECT_EQ(offered, kOcrFile) << "the file the regions came from is offered";
  EXPECT_TRUE(dropQuestion.contains("The 17 regions of")) << dropQuestion.toStdString();

  // The original document with exactly these edits, in canonical XML.
  std::string expected = CanonicalXml(original_);
  ASSERT_FALSE(expected.empty());
  expected = ReplaceOnce(
      expected,
      "<pc:TextRegion id=\"region0001\" orientation=\"-0.060876395515066\" "
      "readingDirection=\"left-to-right\" textLineOrder=\"top-to-bottom\">",
      "<pc:TextRegion custom=\"structure {type:title;}\" id=\"region0001\" "
      "orientation=\"-0.060876395515066\" readingDirection=\"left-to-right\" "
      "textLineOrder=\"top-to-bottom\" type=\"heading\">");
  const std::string remarked =
      "<pc:TextRegion id=\"region0004\" orientation=\"-0.060876395515066\" "
      "readingDirection=\"left-to-right\" textLineOrder=\"top-to-bottom\">\n"
      "            <pc:Coords points=\"";
  expected = ReplaceOnce(expected, remarked + "784,484 937,484 937,526 784,526\">",
                         remarked + PagePoints(InPage(230, 148), InPage(290, 171)) + "\">");
  expected = WithoutElement(expected, "<pc:TextRegion id=\"region0002\"", "</pc:TextRegion>");
  expected = WithoutElement(expected, "<pc:RegionRefIndexed index=\"2\" regionRef=\"region0002\"",
                            "</pc:RegionRefIndexed>");
  // The chart is appended to the page, on a line of its own indented as the
  // regions before it, with an id the file did not use.
  const std::string saved = CanonicalXml(file_);
  const std::string chart = "<pc:ChartRegion id=\"";
  const std::size_t at = saved.find(chart);
  ASSERT_NE(at, std::string::npos) << saved;
  const std::string id = saved.substr(at + chart.size(), saved.find('"', at + chart.size()) -
                                                             at - chart.size());
  EXPECT_EQ(expected.find("id=\"" + id + "\""), std::string::npos) << id << " was used before";
  expected = ReplaceOnce(expected, "\n    </pc:Page>",
                         "\n        " + chart + id + "\"><pc:Coords points=\"" +
                             PagePoints(InPage(400, 600), InPage(520, 690)) +
                             "\"></pc:Coords></pc:ChartRegion>\n    </pc:Page>");
  // And it ends the reading order's top level, after the largest index there.
  expected = ReplaceOnce(
      expected,
      "regionRef=\"region0011\"></pc:RegionRefIndexed>\n            </pc:OrderedGroup>",
      "regionRef=\"region0011\"></pc:RegionRefIndexed>\n                "
      "<pc:RegionRefIndexed index=\"12\" regionRef=\"" + id +
          "\"></pc:RegionRefIndexed>\n            </pc:OrderedGroup>");
  EXPECT_EQ(saved, expected);
  EXPECT_NE(testing::XPathValue(file_, "string(//*[local-name()='LastChange'])"),
            "2024-10-01T14:01:39.188156")
      << "the time of the change is stamped";

  std::string report;
  EXPECT_TRUE(Valid2019(file_, &report)) << report;
}

// A text region retyped in the window to a type that holds no text lines:
// the real question comes after the type dialog, naming the line and the
// words that would go; Cancel (the default) keeps the region as it is, and
// "Retype" retypes it.
TEST_F(PageEditingTest, ARetypeThatDropsTextLinesAsksFirst) {
  OpenImage(page_);
  gui::OnModals({[&](QWidget* modal) { gui::ChooseFile(modal, QString::fromStdString(file_)); },
                 gui::Answer(QMessageBox::Ok)});
  gui::Click(Button(*dialog_, kIdOpenXml));
  gui::Pump(100);
  ASSERT_EQ(Canvas().regions.size(), 17u);

  // "region0002" (447,220 - 1271,271): a paragraph of 1 line and 3 words.
  const cv::Point region = OnCanvas(447, 220, 1271, 271);
  const auto retypeToImage = [&](QMessageBox::StandardButton answer, QString* question,
                                 bool* wasDefault, QString* label) {
    Select(region);
    ClickIntoTypeDialog(Qt::MiddleButton, region.x, region.y, [&](SelectType* d) {
      gui::OnModals({[&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr) << "the question after the type dialog";
        if (label != nullptr) *label = box->button(QMessageBox::Ok)->text();
        gui::Answer(answer, question, wasDefault)(modal);
      }});
      Choose(d, 10);  // Image
    });
    gui::Pump(100);
  };
  QString question, label;
  bool cancelIsDefault = false;
  retypeToImage(QMessageBox::Cancel, &question, &cancelIsDefault, &label);
  EXPECT_TRUE(question.contains("drops its 1 text line and 3 words, with their text,"))
      << question.toStdString();
  EXPECT_TRUE(cancelIsDefault);
  EXPECT_EQ(label, "Retype");
  EXPECT_EQ(Canvas().regions[2].regionType, "paragraph") << "Cancel keeps the region";
  EXPECT_EQ(dialog_->marker().state(), kIdle);

  retypeToImage(QMessageBox::Ok, nullptr, nullptr, nullptr);
  EXPECT_EQ(Canvas().regions[2].regionType, "image");
}

// A file of CR LF line ends, with a carriage return in a text and an entity
// of its own, one region deleted in the window and saved with Ctrl+S: the
// file's bytes but for that region, its reading-order entry and LastChange.
TEST_F(PageEditingTest, ADeletionSavedKeepsTheFilesLineEndsAndEntities) {
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<!DOCTYPE PcGts [\r\n  <!ENTITY greeting \"Gr&#252;&#223;e\">\r\n]>\r\n"
      "<PcGts xmlns=\"http://schema.primaresearch.org/PAGE/gts/pagecontent/2019-07-15\">\r\n"
      "  <Metadata>\r\n    <Creator>scanner</Creator>\r\n"
      "    <Created>2020-01-01T00:00:00</Created>\r\n";
  const std::string lastChange = "    <LastChange>2020-01-01T00:00:00</LastChange>\r\n";
  const std::string page =
      "  </Metadata>\r\n"
      "  <Page imageFilename=\"a.jpg\" imageWidth=\"600\" imageHeight=\"800\">\r\n"
      "    <ReadingOrder>\r\n      <OrderedGroup id=\"g\">\r\n"
      "        <RegionRefIndexed index=\"0\" regionRef=\"r1\"/>\r\n";
  const std::string ref2 = "\r\n        <RegionRefIndexed index=\"1\" regionRef=\"r2\"/>";
  const std::string regions =
      "\r\n      </OrderedGroup>\r\n    </ReadingOrder>\r\n"
      "    <TextRegion id=\"r1\">\r\n      <Coords points=\"10,10 200,10 200,100 10,100\"/>\r\n"
      "      <TextEquiv><Unicode>&greeting;&#13;\r\nzwei</Unicode></TextEquiv>\r\n"
      "    </TextRegion>";
  const std::string region2 =
      "\r\n    <TextRegion id=\"r2\">\r\n      <Coords points=\"10,200 200,200 200,300 10,300\"/>"
      "\r\n    </TextRegion>";
  const std::string tail = "\r\n  </Page>\r\n</PcGts>\r\n";
  const std::string file = dir_.WriteBytes(
      "crlf.xml", head + lastChange + page.substr(0, page.size() - 2) + ref2 + regions + region2 +
                      tail);
  OpenImage(dir_.WriteImage("a.jpg", MakePage(600, 800, cv::Scalar(90, 90, 90))));
  gui::OnModals({[&](QWidget* modal) { gui::ChooseFile(modal, QString::fromStdString(file)); },
                 gui::Answer(QMessageBox::Ok)});
  gui::Click(Button(*dialog_, kIdOpenXml));
  gui::Pump(100);
  ASSERT_EQ(Canvas().regions.size(), 2u);

  ClickCanvas(Qt::LeftButton, 100, 250);
  ClickCanvas(Qt::RightButton, 100, 250);
  ASSERT_EQ(Canvas().regions.size(), 1u);
  gui::PressKey(gui::ImageView(), Qt::Key_S, Qt::ControlModifier);
  gui::Pump(100);
  EXPECT_FALSE(document_.changed(0)) << "saved";

  std::string saved = testing::ReadBytes(file);
  const std::size_t stamp = saved.find("    <LastChange>");
  ASSERT_NE(stamp, std::string::npos) << saved;
  const std::size_t stampEnd = saved.find("</LastChange>\r\n", stamp);
  ASSERT_NE(stampEnd, std::string::npos) << saved;
  EXPECT_NE(saved.substr(stamp, stampEnd - stamp), lastChange.substr(0, lastChange.find("</")))
      << "the time of the change is stamped";
  saved.replace(stamp, stampEnd + 15 - stamp, lastChange);
  EXPECT_EQ(saved, head + lastChange + page.substr(0, page.size() - 2) + regions + tail);
  EXPECT_EQ(testing::Shell("xmllint --noent --xpath 'string(//*[local-name()=\"Unicode\"])' '" +
                           file + "'"),
            "Gr\xC3\xBC\xC3\x9F" "e\r\nzwei\n");
}

// Regions marked on a page of no file are saved as a new page-content
// document when the person picks "PAGE XML" in the save dialog.
TEST_F(PageEditingTest, NewRegionsSavedAsPageXmlMakeAValidDocument) {
  OpenImage(dir_.WriteImage("scan.jpg", MakePage(1200, 900, cv::Scalar(40, 40, 200))));
  ClickCanvas(Qt::RightButton, 100, 50);
  ClickIntoTypeDialog(Qt::RightButton, 500, 120, [&](SelectType* d) { Choose(d, 3); });
  ClickCanvas(Qt::RightButton, 100, 300);
  ClickIntoTypeDialog(Qt::RightButton, 500, 600, [&](SelectType* d) { Choose(d, 13); });

  const std::string file = dir_.File("scan-regions");  // the dialog adds ".xml"
  QString shownFirst, chosen;
  gui::OnModals({[&](QWidget* modal) {
    shownFirst = gui::ShownFileType(modal);
    // Down twice in the list of file types, as a person picks the third.
    auto* types = modal->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    types->setFocus();
    gui::PressKey(modal, Qt::Key_Down);
    gui::PressKey(modal, Qt::Key_Down);
    chosen = gui::ShownFileType(modal);
    gui::ChooseFile(modal, QString::fromStdString(file));
  }});
  gui::Click(Button(*dialog_, kIdSaveXml));
  gui::Pump(100);
  EXPECT_EQ(shownFirst, "MyType Files (*.xml)");
  EXPECT_EQ(chosen, "PAGE XML (*.xml)");
  const std::string saved = file + ".xml";
  EXPECT_EQ(testing::XPathValue(saved, "local-name(/*)"), "PcGts");
  EXPECT_EQ(testing::XPathValue(saved, "string(//*[local-name()='Page']/@imageFilename)"),
            "scan.jpg");
  EXPECT_EQ(testing::XPathValue(saved, "count(//*[local-name()='TextRegion'][@type='heading'])"),
            "1");
  EXPECT_EQ(testing::XPathValue(saved, "string(//*[local-name()='TableRegion']/*/@points)"),
            "200,337 1000,337 1000,675 200,675");
  std::string report;
  EXPECT_TRUE(Valid2019(saved, &report)) << report;
}

}  // namespace
}  // namespace veld
