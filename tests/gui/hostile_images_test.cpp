// Page images as scanners and other tools hand them over, opened through the
// real "OpenImageFile" command: each either opens with the size that its
// annotation file will state, or is reported by name with the workspace and
// the window left as they were.
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "gui/dialog_steps.h"
#include "gui/gui_driver.h"
#include "gui/main_dialog_fixture.h"
#include "support/crafted_images.h"
#include "support/temp_dir.h"
#include "views/split_regions.h"

namespace veld {
namespace {

using testing::Encode;
using testing::JpegClaiming;
using testing::JpegWithOrientation6;
using testing::MakePage;



class HostileImagesTest : public MainDialogTest {
 protected:
  // Opens `path` through the command and returns the text of the message box
  // it showed, if any (the box is answered with OK). `whenChosen` runs once
  // the file dialog has accepted the file, before the command reads it.
  std::optional<QString> OpenReporting(const std::string& path,
                                       const std::function<void()>& whenChosen = nullptr) {
    std::optional<QString> message;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible()) return;
      message = box->text();
      box->button(QMessageBox::Ok)->click();
    });
    answer.start(30);
    OpenImage([&](QFileDialog* d) {
      if (whenChosen) QObject::connect(d, &QDialog::accepted, whenChosen);
      gui::ChooseFile(d, QString::fromStdString(path));
    });
    answer.stop();
    return message;
  }
};

TEST_F(HostileImagesTest, EachOpensWithItsSizeOrIsReportedByName) {
  const std::string corpus = testing::CorpusDir();
  const std::string png = Encode(".png", MakePage(320, 240, cv::Scalar(255, 0, 0)));
  const std::string jpeg = Encode(".jpg", MakePage(300, 400, cv::Scalar(0, 0, 255)));
  cv::Mat grey;
  cv::cvtColor(MakePage(200, 100, cv::Scalar(0, 255, 0)), grey, cv::COLOR_BGR2GRAY);
  std::filesystem::create_directory(dir_.File("Scans für Jürgen"));

  const struct Case {
    std::string what;
    std::string path;   // written with `bytes` unless that is empty and the path exists
    std::string bytes;
    cv::Size size;      // the size that opens; empty when a message is expected
    std::string reason;  // a part of the message when one is expected
    std::function<void()> whenChosen;
  } cases[] = {
      {"a 0-byte file", dir_.File("empty.jpg"), "", {}, "the file is empty", nullptr},
      {"a truncated JPEG", dir_.File("cut.jpg"), jpeg.substr(0, jpeg.size() / 2), {},
       "ends early", nullptr},
      {"a PNG named .jpg", dir_.File("really a png.jpg"), png, {320, 240}, "", nullptr},
      {"a grey-scale JPEG", dir_.File("grey.jpg"), Encode(".jpg", grey), {200, 100}, "", nullptr},
      // Shown turned, as every viewer shows it: the file states the turned size.
      {"a JPEG with an Exif orientation of 6", dir_.File("turned.jpg"),
       JpegWithOrientation6(MakePage(40, 20, cv::Scalar(0, 0, 255))), {20, 40}, "", nullptr},
      {"a 1 x 1 image", dir_.File("dot.jpg"), Encode(".jpg", MakePage(1, 1, cv::Scalar(9, 9, 9))),
       {1, 1}, "", nullptr},
      {"a header claiming 65000 x 65000 pixels", dir_.File("huge.jpg"),
       JpegClaiming(65000, 65000), {}, "more than the 200 million pixels the tool opens",
       nullptr},
      {"a JPEG bomb of 32767 x 32767 pixels", dir_.File("bomb.jpg"), JpegClaiming(32767, 32767),
       {}, "32767 x 32767 pixels (1074 million), more than the 200 million pixels", nullptr},
      {"a PNG bomb of 32000 x 32000 pixels", dir_.File("bomb.png"),
       testing::PngClaiming(32000, 32000), {}, "32000 x 32000 pixels (1024 million)", nullptr},
      // Neither hangs the tool nor reads without end.
      {"a named pipe", dir_.File("pipe.jpg"), "", {}, "not a regular file but a pipe",
       nullptr},
      {"a device", "/dev/zero", "", {}, "not a regular file but a device", nullptr},
      {"a path with blanks and non-ASCII letters",
       dir_.File("Scans für Jürgen/Seite ä 1.jpg"), jpeg, {300, 400}, "", nullptr},
      {"a file that is gone when it is read", dir_.File("gone.jpg"), jpeg, {},
       "does not exist",
       [this] { std::filesystem::remove(dir_.File("gone.jpg")); }},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  if (corpus.empty()) {
    std::cout << "[ NOTE ] no shared corpus beside this checkout: the CMYK JPEG is not tried\n";
  } else {
    all.push_back({"a CMYK JPEG", corpus + "/pages/ocrmypdf_baiona_cmyk.jpg", "", {640, 682}, "",
                   nullptr});
  }

  ASSERT_EQ(mkfifo(dir_.File("pipe.jpg").c_str(), 0600), 0);
  OpenImage(dir_.WriteImage("first.jpg", MakePage(300, 400, cv::Scalar(0, 0, 255))));
  for (const Case& c : all) {
    SCOPED_TRACE(c.what);
    if (!c.bytes.empty() || !std::filesystem::exists(c.path)) dir_.WriteBytes(
        std::filesystem::relative(c.path, dir_.path()).string(), c.bytes);
    const int before = Grid().size();
    const cv::Mat canvasBefore = Grid().canvas;
    const std::optional<QString> message = OpenReporting(c.path, c.whenChosen);
    if (c.size.empty()) {
      ASSERT_TRUE(message.has_value()) << "no message";
      EXPECT_TRUE(message->contains(QString::fromStdString(c.path))) << message->toStdString();
      EXPECT_TRUE(message->contains(QString::fromStdString(c.reason))) << message->toStdString();
      EXPECT_EQ(Grid().size(), before);
      EXPECT_EQ(Grid().canvas.data, canvasBefore.data);
      EXPECT_EQ(cv::norm(ShownCanvas(), canvasBefore, cv::NORM_INF), 0.0)
          << "the window shows what it showed";
      continue;
    }
    ASSERT_FALSE(message.has_value()) << message->toStdString();
    ASSERT_EQ(Grid().size(), before + 1);
    // The size as the annotation file of the image will state it.
    const ImageAnnotation stated =
        SplitRegionsByImage(Canvas(), Grid()).back();
    EXPECT_EQ(stated.imageName, std::filesystem::path(c.path).filename().string());
    EXPECT_EQ(stated.imageWidth, std::to_string(c.size.width));
    EXPECT_EQ(stated.imageHeight, std::to_string(c.size.height));
    EXPECT_EQ(Grid().canvas.type(), CV_8UC3);
    EXPECT_EQ(cv::norm(ShownCanvas(), Grid().canvas, cv::NORM_INF), 0.0)
        << "the window shows the new canvas";
  }
}

}  // namespace
}  // namespace veld

namespace veld {
namespace {

// The steps that every click of "OpenImageFile" runs - the reset of the
// regions, "OpenXML" enabled - run after a refused bomb too, and the message
// names the file.
TEST_F(HostileImagesTest, ARefusedBombStillRunsTheStepsOfEveryClick) {
  const std::string bomb = dir_.WriteBytes("bomb.jpg", JpegClaiming(32767, 32767));
  // The first click of all: nothing is open and "OpenXML" is disabled.
  ASSERT_FALSE(Button(*dialog_, kIdOpenXml)->isEnabled());
  std::optional<QString> message = OpenReporting(bomb);
  ASSERT_TRUE(message.has_value()) << "no message";
  EXPECT_TRUE(message->startsWith(QString::fromStdString("Cannot open " + bomb + ":\n")))
      << message->toStdString();
  EXPECT_TRUE(message->contains("more than the 200 million pixels")) << message->toStdString();
  EXPECT_TRUE(Grid().empty());
  EXPECT_TRUE(Button(*dialog_, kIdOpenXml)->isEnabled());
  EXPECT_EQ(gui::ImageWindow(), nullptr) << "no window for an image that did not open";

  // A page open with a region marked on it: the refused image changes
  // nothing, the page and its region stay.
  OpenImage(dir_.WriteImage("page.jpg", MakePage(300, 400, cv::Scalar(0, 0, 255))));
  ClickCanvas(Qt::RightButton, 100, 100);
  ClickIntoTypeDialog(Qt::RightButton, 300, 300, [&](SelectType* d) { Choose(d, 1); });
  ASSERT_EQ(Canvas().regions.size(), 1u);
  const cv::Mat shown = ShownCanvas();
  QString text;
  auto done = std::make_shared<int>(0);
  gui::OnModals({[&](QWidget* d) { gui::ChooseFile(d, QString::fromStdString(bomb)); },
                 gui::Answer(QMessageBox::Ok, &text)},
                done);
  gui::Click(Button(*dialog_, kIdOpenImageFile));
  gui::Pump(150);
  ASSERT_EQ(*done, 2) << "the file dialog and the message, no question";
  EXPECT_TRUE(text.startsWith(QString::fromStdString("Cannot open " + bomb + ":\n")))
      << text.toStdString();
  EXPECT_EQ(Grid().size(), 1);
  EXPECT_EQ(Canvas().regions.size(), 1u);
  EXPECT_TRUE(document_.anyChanged());
  EXPECT_TRUE(Button(*dialog_, kIdOpenXml)->isEnabled());
  EXPECT_EQ(cv::norm(ShownCanvas(), shown, cv::NORM_INF), 0.0)
      << "the window shows the page with its region";
}

// A JPEG whose scans were damaged opens as viewers open it, and the user
// learns that parts of it may be wrong.
TEST_F(HostileImagesTest, ADamagedJpegOpensWithWordOfTheDamage) {
  const std::string damaged = dir_.WriteBytes(
      "damaged.jpg", testing::DamagedProgressiveJpeg(MakePage(300, 400, cv::Scalar(0, 0, 255))));
  const std::optional<QString> message = OpenReporting(damaged);
  ASSERT_TRUE(message.has_value()) << "no word of the damage";
  EXPECT_TRUE(message->startsWith(QString::fromStdString(
      damaged + " opened, but the decoder reported damage: Corrupt JPEG data")))
      << message->toStdString();
  ASSERT_EQ(Grid().size(), 1);
  EXPECT_EQ(Grid().imageNames[0], "damaged.jpg");
  EXPECT_EQ(cv::Size(Grid().imageWidths[0], Grid().imageHeights[0]), cv::Size(300, 400));
  EXPECT_TRUE(Button(*dialog_, kIdOpenXml)->isEnabled());
  EXPECT_EQ(cv::norm(ShownCanvas(), Grid().canvas, cv::NORM_INF), 0.0);
}

}  // namespace
}  // namespace veld
