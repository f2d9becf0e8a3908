// The floor of the tool's start-up: a Qt 5 dialog titled "VELD" with four
// buttons in a process that links what the tool cannot do without (Qt
// Widgets, HighGUI with the core and imgproc of OpenCV, libjpeg-turbo), and
// nothing else. The end-to-end benchmark starts it in turn with the tool.
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

#include <jpeglib.h>

#include <opencv2/highgui.hpp>
#include <opencv2/imgproc.hpp>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc > 99) {
    // Never run: it only makes sure that the libraries are linked and loaded.
    jpeg_decompress_struct info;
    jpeg_create_decompress(&info);
    cv::Mat image(1, 1, CV_8UC3);
    cv::cvtColor(image, image, cv::COLOR_BGR2RGB);
    cv::namedWindow("image", cv::WINDOW_AUTOSIZE | cv::WINDOW_GUI_NORMAL);
  }
  QDialog dialog;
  dialog.setWindowTitle("VELD");
  auto* layout = new QVBoxLayout(&dialog);
  for (const char* text : {"OpenImageFile", "OpenXML", "SaveXML and Close Image Window", "Exit"}) {
    layout->addWidget(new QPushButton(text, &dialog));
  }
  dialog.show();
  return application.exec();
}
