#include "app/cabout_dlg.h"

#include "app/app_icon.h"

namespace veld {

CAboutDlg::CAboutDlg(QWidget* parent) : Dialog(parent) {
  ui_.setupUi(this);
  // A fixed modal frame: a title bar with a close box, no resizing.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(size());
  ui_.iconLabel->setPixmap(AppIcon().pixmap(32, 32));
}

}  // namespace veld
