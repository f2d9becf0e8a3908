// The OpenXML command through the real file dialog and message boxes: what it
// tells the user after each file, and that the image window shows exactly the
// regions held, also after a file that failed.
#include <sys/stat.h>

#include <QMessageBox>
#include <memory>

#include "gui/main_dialog_fixture.h"
#include "views/draw_regions.h"

namespace veld {
namespace {

using testing::MakePage;

struct Message {
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};

class OpenXmlTest : public MainDialogTest {
 protected:
  void SetUp() override {
    MainDialogTest::SetUp();
    OpenImage(dir_.WriteImage("a.jpg", MakePage(1200, 900, cv::Scalar(40, 40, 200))));
    ASSERT_NE(gui::ImageView(), nullptr);
  }

  // Clicks "OpenXML", chooses `path` and closes the one message that follows
  // with OK; returns that message.
  Message OpenXml(const std::string& path) {
    auto message = std::make_shared<Message>();
    auto answered = std::make_shared<bool>(false);
    auto chosen = gui::OnNextModal([=](QWidget* fileDialog) {
      // Armed while the file dialog is still open, so that only what comes
      // after it counts.
      gui::OnNextModal([=](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr) << "a message box after the load";
        *message = {box->text(), box->icon()};
        *answered = true;
        gui::Click(box->button(QMessageBox::Ok));
      });
      gui::ChooseFile(fileDialog, QString::fromStdString(path));
    });
    gui::Click(Button(*dialog_, kIdOpenXml));
    gui::Pump(100);
    EXPECT_TRUE(*chosen) << "no file dialog appeared";
    EXPECT_TRUE(*answered) << "no message after loading " << path;
    return *message;
  }

  std::string OwnFile(const std::string& name, const std::string& sizes, const std::string& type,
                      const std::string& coordinates) {
    return dir_.WriteBytes(name, "<annotation><imageName>a.jpg</imageName>" + sizes +
                                     "<textRegion><regionID>0</regionID><regionType>" + type +
                                     "</regionType><regionCoordinate>" + coordinates +
                                     "</regionCoordinate></textRegion></annotation>");
  }
};

const std::string kSizeA = "<imageWidth>1200</imageWidth><imageHeight>900</imageHeight>";

TEST_F(OpenXmlTest, AFailedFileChangesNothingAndTheNextOneLoads) {
  const std::string bad =
      OwnFile("bad.xml", "<imageWidth>wide</imageWidth><imageHeight>900</imageHeight>", "title",
              "120,90,600,90,600,450,120,450");
  const std::string good = OwnFile("good.xml", kSizeA, "title", "120,90,600,90,600,450,120,450");
  const std::string other =
      OwnFile("other.xml", kSizeA, "table", "240,540,960,540,960,810,240,810");

  // A failure first: reported by name and reason, and nothing held or shown.
  const cv::Mat blank = ShownCanvas();
  Message message = OpenXml(bad);
  EXPECT_EQ(message.icon, QMessageBox::Warning);
  EXPECT_TRUE(message.text.contains(QString::fromStdString(bad))) << message.text.toStdString();
  EXPECT_TRUE(message.text.contains("\"wide\" is not a number")) << message.text.toStdString();
  EXPECT_EQ(document_.regionCount(), 0u);
  EXPECT_EQ(cv::norm(ShownCanvas(), blank, cv::NORM_INF), 0.0);

  // The good file after it loads and says so, without a word of the other.
  message = OpenXml(good);
  EXPECT_EQ(message.icon, QMessageBox::Information);
  EXPECT_EQ(message.text, "1 region drawn.");
  ASSERT_EQ(Canvas().regions.size(), 1u);
  ExpectWindowShowsRegions();

  // Failing again with a region on the canvas: the window keeps its picture.
  const cv::Mat shown = ShownCanvas();
  message = OpenXml(bad);
  EXPECT_EQ(message.icon, QMessageBox::Warning);
  EXPECT_EQ(document_.page(0).loadedFiles.size(), 1u);
  EXPECT_EQ(Canvas().regions.size(), 1u);
  EXPECT_EQ(cv::norm(ShownCanvas(), shown, cv::NORM_INF), 0.0);

  message = OpenXml(other);
  EXPECT_EQ(message.text, "1 region drawn.");
  ASSERT_EQ(Canvas().regions.size(), 2u);
  EXPECT_EQ(Canvas().regions[1].regionType, "table");
  ExpectWindowShowsRegions();
}

TEST_F(OpenXmlTest, APolygonFileWithoutASizeIsDrawnInThePixelsOfItsImage) {
  const std::string file = dir_.WriteBytes(
      "a.xml",
      "<annotation>\r\n<filename>\r\na.jpg\r\n</filename>\r\n<object>\r\n<name>title</name>\r\n"
      "<deleted>\r\n0\r\n</deleted>\r\n<polygon><pt><x>120</x><y>90</y></pt><pt><x>600</x>"
      "<y>90</y></pt><pt><x>600</x><y>450</y></pt><pt><x>120</x><y>450</y></pt></polygon>\r\n"
      "</object>\r\n</annotation>\r\n");
  const Message message = OpenXml(file);
  EXPECT_EQ(message.icon, QMessageBox::Information);
  EXPECT_EQ(message.text,
            "The file states no image size; the size of \"a.jpg\" (1200 x 900) was used.\n"
            "1 region drawn.");
  ASSERT_EQ(Canvas().regions.size(), 1u);
  // 1200 x 900 into the one 600 x 800 cell.
  EXPECT_EQ(Canvas().regions[0].regionPoints,
            (std::vector<cv::Point>{{60, 80}, {300, 80}, {300, 400}, {60, 400}}));
  ExpectWindowShowsRegions();
}

TEST_F(OpenXmlTest, OneMessageSaysWhatWasDrawnAndWhatWasLeftOut) {
  // A first corner pending: the load ends it, with its dot.
  ClickCanvas(Qt::RightButton, 500, 700);
  ASSERT_EQ(dialog_->marker().state(), kNewRegionPending);

  const std::string file = dir_.WriteBytes(
      "a.xml",
      "<annotation><filename>a.jpg</filename>"
      "<imagesize><nrows>900</nrows><ncols>1200</ncols></imagesize>"
      "<object><name>title</name><deleted>0</deleted><polygon><pt><x>120</x><y>90</y></pt>"
      "<pt><x>600</x><y>450</y></pt></polygon></object>"
      "<object><name>title</name><deleted>1</deleted><polygon><pt><x>700</x><y>90</y></pt>"
      "<pt><x>1100</x><y>450</y></pt></polygon></object>"
      "<object><name>plate</name><deleted>0</deleted><segm><mask>m.png</mask></segm></object>"
      "<object><name>table</name><deleted>0</deleted><segm><box><xmin>240</xmin>"
      "<ymin>540.5</ymin><xmax>960</xmax><ymax>810.75</ymax></box><mask>t.png</mask></segm>"
      "</object>"
      "<object><name>car</name><deleted>0</deleted></object></annotation>");
  const Message message = OpenXml(file);
  EXPECT_EQ(message.icon, QMessageBox::Information);
  EXPECT_EQ(message.text,
            "2 regions drawn; 3 left out: 1 marked deleted in the file, 1 with only a mask and no "
            "box, 1 without points.");
  const auto regions = Canvas().regions;
  ASSERT_EQ(regions.size(), 4u) << "the two without points are held, not drawn";
  EXPECT_EQ(regions[2].regionType, "table");
  EXPECT_EQ(regions[2].regionPoints,
            (std::vector<cv::Point>{{120, 480}, {480, 480}, {480, 720}, {120, 720}}))
      << "the mask's box, (240,540)-(960,810) of 1200 x 900";
  EXPECT_EQ(dialog_->marker().state(), kIdle);
  EXPECT_EQ(dialog_->marker().firstCorner(), cv::Point(-1, -1));
  ExpectWindowShowsRegions();  // and no corner dot

  // The next right click starts a box afresh.
  ClickCanvas(Qt::RightButton, 550, 750);
  EXPECT_EQ(dialog_->marker().state(), kNewRegionPending);
  EXPECT_EQ(dialog_->marker().firstCorner(), cv::Point(550, 750));

  // A file of an image that is not open: the same one message says so too.
  const std::string elsewhere =
      dir_.WriteBytes("c.xml",
                      "<annotation><imageName>c.jpg</imageName><imageWidth>10</imageWidth>"
                      "<imageHeight>10</imageHeight><unknown/></annotation>");
  const Message notOpen = OpenXml(elsewhere);
  EXPECT_EQ(notOpen.icon, QMessageBox::Information);
  EXPECT_TRUE(notOpen.text.startsWith("No regions drawn; 1 left out: 1 without points.\n"))
      << notOpen.text.toStdString();
  EXPECT_TRUE(notOpen.text.contains("\"c.jpg\", which is not open")) << notOpen.text.toStdString();
}

TEST_F(OpenXmlTest, AFileCutShortIsDrawnAsFarAsReadAndOneWarningSaysSo) {
  const std::string cut =
      "<annotation><imageName>a.jpg</imageName>" + kSizeA +
      "<textRegion><regionID>0</regionID><regionType>title</regionType>"
      "<regionCoordinate>120,90,600,90,600,450,120,450</regionCoordinate></textRegion>"
      "<textRegion><regionID>1</regionID><regionType>table</regionType>";
  const std::string file = dir_.WriteBytes("cut.xml", cut);
  const Message message = OpenXml(file);
  EXPECT_EQ(message.icon, QMessageBox::Warning);
  EXPECT_TRUE(message.text.contains(QString::fromStdString(file))) << message.text.toStdString();
  EXPECT_TRUE(message.text.contains("not well-formed")) << message.text.toStdString();
  EXPECT_TRUE(message.text.endsWith("\n\n1 region drawn; 1 left out: 1 without points."))
      << message.text.toStdString();
  ASSERT_EQ(Canvas().regions.size(), 2u) << "the table, cut off, has no points";
  ExpectWindowShowsRegions();
}

TEST_F(OpenXmlTest, TheSameFileTwiceIsNotLoadedTwice) {
  const std::string file = OwnFile("a.xml", kSizeA, "title", "120,90,600,90,600,450,120,450");
  EXPECT_EQ(OpenXml(file).text, "1 region drawn.");
  const cv::Mat shown = ShownCanvas();
  const Message message = OpenXml(file);
  EXPECT_EQ(message.icon, QMessageBox::Information);
  EXPECT_EQ(message.text,
            QString::fromStdString(file) + " is already loaded: its regions are on the canvas.");
  EXPECT_EQ(document_.page(0).loadedFiles.size(), 1u);
  ASSERT_EQ(Canvas().regions.size(), 1u);
  EXPECT_EQ(cv::norm(ShownCanvas(), shown, cv::NORM_INF), 0.0);
  ExpectWindowShowsRegions();
}

// Files that the reader finds no root element in, or cannot read at all,
// through the real dialog: a pipe (a plain open would wait for a writer for
// ever), a device that never ends, words that are no XML. Each is reported by
// name and reason and the window keeps its picture. For these, and only for
// these, the command writes "rooot" to standard output, as the tool always has.
TEST_F(OpenXmlTest, AFileWithoutARootIsReportedAndTheCommandPrintsRooot) {
  ASSERT_EQ(OpenXml(OwnFile("a.xml", kSizeA, "title", "120,90,600,90,600,450,120,450")).text,
            "1 region drawn.");
  const cv::Mat shown = ShownCanvas();
  ASSERT_EQ(mkfifo(dir_.File("pipe.xml").c_str(), 0600), 0);
  const struct {
    std::string path, reason;
    bool noRoot;
  } cases[] = {
      {dir_.File("pipe.xml"), "it is not a regular file but a pipe", true},
      {"/dev/zero", "it is not a regular file but a device", true},
      {dir_.WriteBytes("words.xml", "these are words"), "no XML element", true},
      {OwnFile("x9.xml", kSizeA, "title", "1,2,x9,4"), "\"x9\" is not a number", false},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStdout();
    const Message message = OpenXml(c.path);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, c.noRoot ? "rooot" : "") << c.path;
    EXPECT_EQ(message.icon, QMessageBox::Warning) << c.path;
    EXPECT_TRUE(message.text.contains(QString::fromStdString(c.path)))
        << message.text.toStdString();
    EXPECT_TRUE(message.text.contains(QString::fromStdString(c.reason)))
        << message.text.toStdString();
    EXPECT_EQ(document_.page(0).loadedFiles.size(), 1u) << c.path;
    EXPECT_EQ(cv::norm(ShownCanvas(), shown, cv::NORM_INF), 0.0) << c.path;
  }
}

// A name of ten million characters is quoted as a line in the message, which
// then comes up at once.
TEST_F(OpenXmlTest, AHugeImageNameIsQuotedShort) {
  const std::string name(10'000'000, 'n');
  const Message message = OpenXml(dir_.WriteBytes(
      "huge.xml", "<annotation><imageName>" + name + "</imageName><imageWidth>10</imageWidth>"
                  "<imageHeight>10</imageHeight><unknown/></annotation>"));
  EXPECT_EQ(message.icon, QMessageBox::Information);
  EXPECT_LT(message.text.size(), 400) << message.text.left(400).toStdString();
  EXPECT_TRUE(message.text.contains(QString::fromUtf8("nnn\u2026\", which is not open")))
      << message.text.left(400).toStdString();
}

}  // namespace
}  // namespace veld
