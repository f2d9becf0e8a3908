#include "app/cabout_dlg.h"

#include <QLayout>

#include "app/app_icon.h"
#include "model/product_info.h"

namespace veld {

CAboutDlg::CAboutDlg(QWidget* parent) : Dialog(parent) {
  ui_.setupUi(this);
  // A fixed modal frame: a title bar with a close box, no resizing.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  ui_.iconLabel->setPixmap(AppIcon().pixmap(32, 32));
  ui_.versionLabel->setText(tr("VELD, Version %1").arg(kProductVersion));
  ui_.bugLabel->setText(tr("Report bugs to %1").arg(kBugAddress));
  // The size its lines need in the desktop's font, and no other.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace veld
