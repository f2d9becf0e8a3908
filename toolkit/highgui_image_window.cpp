#include "toolkit/highgui_image_window.h"

#include <opencv2/highgui.hpp>
#include <opencv2/highgui/highgui_c.h>

namespace veld {

HighGuiImageWindow::HighGuiImageWindow(MouseCallback callback, void* userdata)
    : callback_(callback), userdata_(userdata) {}

Status HighGuiImageWindow::Show(const std::string& name, const cv::Mat& image) {
  if (image.empty()) return Status::Error("there is no image to show");
  try {
    // AUTOSIZE alone would add a toolbar, a status bar and a context menu that
    // swallows right clicks; GUI_NORMAL keeps the window a plain canvas.
    cv::namedWindow(name, cv::WINDOW_AUTOSIZE | cv::WINDOW_GUI_NORMAL);
    cv::imshow(name, image);
    cv::setMouseCallback(name, callback_, userdata_);
  } catch (const cv::Exception& e) {
    return Status::Error(std::string("the image window failed: ") + e.what());
  }
  return Status::Ok();
}

void HighGuiImageWindow::Close(const std::string& name) {
  try {
    cv::destroyWindow(name);
  } catch (const cv::Exception&) {
    // No such window: nothing to close.
  }
}

void HighGuiImageWindow::SetTitle(const std::string& name, const std::string& title) {
  try {
    if (cvGetWindowHandle(name.c_str()) == nullptr) return;
    cv::setWindowTitle(name, title);
  } catch (const cv::Exception&) {
    // No window system to ask: there is no title to set.
  }
}

void HighGuiImageWindow::CloseAll() {
  try {
    cv::destroyAllWindows();
  } catch (const cv::Exception&) {
    // No window system left to ask: nothing is open.
  }
}

}  // namespace veld
