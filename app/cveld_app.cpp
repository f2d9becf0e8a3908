#include "app/cveld_app.h"

#include "app/type_set_setting.h"

#include <clocale>

#include <QTimer>

#include "app/app_icon.h"
#include "app/cveld_dlg.h"
#include "toolkit/window_placement.h"
#include "views/grid_layout.h"
#include "toolkit/wheel_zoom_blocker.h"

namespace veld {

CVELDApp::CVELDApp(int& argc, char** argv) : QApplication(argc, argv) {
  // QApplication takes LC_NUMERIC from the environment; decimal text in files
  // must read and print the same whatever the user's locale.
  std::setlocale(LC_NUMERIC, "C");
  setWindowIcon(AppIcon());
  // The names the desktop knows the tool by: its menu entry (veld.desktop)
  // and its one settings file, ~/.config/veld/veld.conf.
  setOrganizationName(QStringLiteral("veld"));
  setApplicationName(QStringLiteral("veld"));
  setDesktopFileName(QStringLiteral("veld"));
  installEventFilter(new WheelZoomBlocker(QString::fromLatin1(kImageWindowName), this));
}

bool CVELDApp::InitInstance(const std::vector<std::string>& images,
                            const std::vector<std::string>& annotations) {
  CommandLine command;
  command.images = images;
  command.annotations = annotations;
  return InitInstance(command);
}

bool CVELDApp::InitInstance(const CommandLine& command) {
  if (TypeSet set; TypeSetNamed(command.types, &set)) SetTypeSetForRun(set);
  CVELDDlg dialog(document_);
  // A parentless dialog run with exec() alone is application-modal and would
  // cut the image window off from the mouse; window-modal keeps it reachable.
  dialog.setWindowModality(Qt::WindowModal);
  // Put where the image window will fit beside it. Placed before it shows,
  // so that the window manager takes the place as it maps the dialog; the
  // frames are not known yet, and a title bar's height is allowed for.
  const QSize frame(kPlacementGap, 4 * kPlacementGap);
  dialog.move(PlaceAnchorForPair(dialog.size() + frame,
                                 QSize(kCanvasWidth, kCanvasHeight) + frame,
                                 FreeAreaOf(&dialog)));
  // From inside the dialog's loop, so that messages stand over the dialog.
  if (!command.reviewReference.empty()) {
    QTimer::singleShot(0, &dialog,
                       [&] { dialog.OpenReview(command.reviewReference, command.jobFolder); });
  } else if (!command.jobFolder.empty()) {
    QTimer::singleShot(0, &dialog, [&] { dialog.OpenJobFolder(command.jobFolder); });
  } else if (command.jobOfImages) {
    QTimer::singleShot(0, &dialog, [&] { dialog.OpenJobImages(command.images); });
  } else if (!command.images.empty() || !command.annotations.empty()) {
    QTimer::singleShot(0, &dialog,
                       [&] { dialog.OpenStartFiles(command.images, command.annotations); });
  }
  dialog.DoModal();
  return false;
}

}  // namespace veld
