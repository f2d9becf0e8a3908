#include "app/cveld_app.h"

#include <clocale>

#include "app/app_icon.h"
#include "app/cveld_dlg.h"
#include "toolkit/wheel_zoom_blocker.h"

namespace veld {

CVELDApp::CVELDApp(int& argc, char** argv) : QApplication(argc, argv) {
  // QApplication takes LC_NUMERIC from the environment; decimal text in files
  // must read and print the same whatever the user's locale.
  std::setlocale(LC_NUMERIC, "C");
  setWindowIcon(AppIcon());
  installEventFilter(new WheelZoomBlocker(QString::fromStdString(workspace_.windowName), this));
}

bool CVELDApp::InitInstance() {
  CVELDDlg dialog(workspace_);
  // A parentless dialog run with exec() alone is application-modal and would
  // cut the image window off from the mouse; window-modal keeps it reachable.
  dialog.setWindowModality(Qt::WindowModal);
  dialog.DoModal();
  return false;
}

}  // namespace veld
