// A main dialog shown as the tool shows it, over a fresh workspace, with the
// steps a person takes to open images through the real file dialog.
#ifndef VELD_TESTS_GUI_MAIN_DIALOG_FIXTURE_H_
#define VELD_TESTS_GUI_MAIN_DIALOG_FIXTURE_H_

#include <functional>
#include <memory>
#include <string>

#include <QAbstractButton>
#include <QFileDialog>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "app/cveld_dlg.h"
#include "views/draw_regions.h"
#include "app/select_type.h"
#include "model/region_types.h"
#include "gui/gui_driver.h"
#include "support/document_views.h"
#include "support/temp_dir.h"

namespace veld {

// Counts the mouse presses that reach a widget.
struct PressCounter : QObject {
  int count = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) ++count;
    return false;
  }
};

inline QAbstractButton* Radio(QWidget* dialog, int number) {
  return qobject_cast<QAbstractButton*>(
      static_cast<Dialog*>(dialog)->GetDlgItem(kFirstRadioId - 1 + number));
}

// Clicks a type as a person does: on its round indicator (a radio button takes
// clicks on its indicator and text only, not on the rest of its width).
inline void ClickType(QWidget* dialog, int number) {
  QAbstractButton* radio = Radio(dialog, number);
  gui::Click(radio, Qt::LeftButton, QPoint(8, radio->height() / 2));
}

inline QPushButton* Button(Dialog& dialog, int id) {
  return qobject_cast<QPushButton*>(dialog.GetDlgItem(id));
}

class MainDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog_ = std::make_unique<CVELDDlg>(document_);
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
  }

  void TearDown() override {
    dialog_->imageWindow().CloseAll();
    dialog_.reset();
    gui::Pump(50);
  }

  // Clicks "OpenImageFile" and lets `inDialog` handle the file dialog.
  void OpenImage(const std::function<void(QFileDialog*)>& inDialog) {
    auto handled = gui::OnNextModal([&](QWidget* modal) {
      auto* fileDialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(fileDialog, nullptr) << "a file dialog opens";
      inDialog(fileDialog);
    });
    gui::Click(Button(*dialog_, kIdOpenImageFile));
    ASSERT_TRUE(*handled) << "no file dialog appeared";
    gui::Pump(150);  // HighGUI lays its window out after imshow
  }

  void OpenImage(const std::string& path) {
    OpenImage([&](QFileDialog* d) { gui::ChooseFile(d, QString::fromStdString(path)); });
  }

  // The canvas as the image window shows it, in BGR.
  cv::Mat ShownCanvas() {
    const QImage shown = gui::ImageViewPixels();
    if (shown.isNull()) return cv::Mat();
    cv::Mat rgb(shown.height(), shown.width(), CV_8UC3,
                const_cast<uchar*>(shown.bits()), shown.bytesPerLine());
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    return bgr;
  }

  // What the window shows must be exactly the canvas and the regions the
  // document holds, drawn by the one drawing rule, with no marker.
  void ExpectWindowShowsRegions(const std::string& what = std::string()) {
    const cv::Mat expected = DrawRegions(Grid(), Canvas());
    const cv::Mat shown = ShownCanvas();
    ASSERT_EQ(shown.size(), expected.size()) << what;
    EXPECT_EQ(cv::norm(shown, expected, cv::NORM_INF), 0.0) << what;
  }

  // A press and release of `button` at canvas pixel (x, y) of the image window.
  void ClickCanvas(Qt::MouseButton button, int x, int y) {
    QWidget* view = gui::ImageView();
    ASSERT_NE(view, nullptr) << "no image window";
    gui::Click(view, button, QPoint(x, y));
    gui::Pump(30);
  }

  // Clicks the canvas with a type dialog expected; `inDialog` chooses.
  void ClickIntoTypeDialog(Qt::MouseButton button, int x, int y,
                           const std::function<void(SelectType*)>& inDialog) {
    auto handled = gui::OnNextModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<SelectType*>(modal);
      ASSERT_NE(dialog, nullptr) << "the type dialog opens";
      // The person lets go of the button that opened the dialog; the window
      // system tells the image window, which the dialog keeps from the callback.
      gui::Release(gui::ImageView(), button, QPoint(x, y));
      inDialog(dialog);
    });
    ClickCanvas(button, x, y);
    ASSERT_TRUE(*handled) << "no type dialog appeared";
    gui::Pump(50);
  }

  void Choose(SelectType* dialog, int number) {
    ClickType(dialog, number);
    gui::Click(dialog->GetDlgItem(IDOK));

  }

  // What the document holds, in the shapes the checks compare: the canvas
  // regions as the window draws them, each page's regions in its pixels,
  // and the tiled canvas the window shows.
  ImageAnnotation Canvas() const { return testing::CanvasAnnotationOf(document_); }
  std::vector<ImageAnnotation> Annotations() const { return testing::AnnotationsOf(document_); }
  const ImageGrid& Grid() { return dialog_->marker().canvasGrid(); }

  Document document_;
  std::unique_ptr<CVELDDlg> dialog_;
  testing::TempDir dir_;
};

}  // namespace veld

#endif  // VELD_TESTS_GUI_MAIN_DIALOG_FIXTURE_H_
