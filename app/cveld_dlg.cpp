#include "app/cveld_dlg.h"

#include <exception>

#include <QDir>
#include <QFile>
#include <QMessageBox>

#include "app/app_icon.h"
#include "app/cabout_dlg.h"
#include "app/on_image_mouse.h"
#include "marking/select_type.h"
#include "toolkit/file_dialog.h"
#include "workspace/open_image.h"

namespace veld {

namespace {

// Paths are handed to the core in the native narrow encoding of file names.
std::string NarrowPath(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

}  // namespace

CVELDDlg::CVELDDlg(Workspace& workspace, QWidget* parent)
    : Dialog(parent),
      icon_(AppIcon()),
      workspace_(workspace),
      imageWindow_(&veld::OnImageMouse, this),
      marker_(workspace_, *this, imageWindow_) {
  ui_.setupUi(this);
  connect(ui_.openImageFileButton, &QPushButton::clicked, this,
          &CVELDDlg::OnOpenImageFile);
  connect(ui_.openXmlButton, &QPushButton::clicked, this, &CVELDDlg::OnOpenXml);
  connect(ui_.saveXmlButton, &QPushButton::clicked, this, &CVELDDlg::OnSaveXml);
  connect(ui_.exitButton, &QPushButton::clicked, this, &CVELDDlg::OnExit);
  OnInitDialog();
}

bool CVELDDlg::OnInitDialog() {
  // A title bar without system menu, close box, minimise or maximise box:
  // the dialog ends only through "Exit" or Escape.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setWindowIcon(icon_);
  ui_.openImageFileButton->setFocus();
  return true;
}

void CVELDDlg::OnSysCommand(unsigned nID, long /*lParam*/) {
  if ((nID & 0xFFF0) == kIdmAboutBox) {
    CAboutDlg about(this);
    about.DoModal();
  }
}

template <typename Command>
void CVELDDlg::RunCommand(Command command) {
  try {
    command();
  } catch (const std::exception& e) {
    QMessageBox::critical(this, windowTitle(),
                          tr("The command failed: %1").arg(QString::fromLocal8Bit(e.what())));
  }
}

void CVELDDlg::ShowFileError(const QString& path, const std::string& reason) {
  QMessageBox::warning(this, windowTitle(),
                       tr("Cannot open %1:\n%2.")
                           .arg(QDir::toNativeSeparators(path),
                                QString::fromStdString(reason)));
}

void CVELDDlg::OnOpenImageFile() {
  RunCommand([this] {
    FileDialog dialog(true, QStringLiteral("jpg"), QString(),
                      QStringLiteral("jpeg(*.jpg)|*.jpg|All files(*.*)|*.*||"), this);
    if (dialog.DoModal() == IDOK) {
      const QString path = dialog.GetPathName();
      const Status opened = OpenImageIntoGrid(workspace_, NarrowPath(path));
      if (!opened.ok()) {
        ShowFileError(path, opened.reason());
      } else {
        const Status shown =
            imageWindow_.Show(workspace_.windowName, workspace_.imageGrid.canvas);
        if (!shown.ok()) ShowFileError(path, shown.reason());
      }
    }
    ResetAnnotationState(workspace_);
    EnableDlgItem(kIdOpenXml, true);
  });
}

void CVELDDlg::OnImageMouse(int event, int x, int y) {
  // The callback comes from HighGUI's event handling: nothing may escape it.
  RunCommand([&] { marker_.OnMouse(event, x, y); });
}

int CVELDDlg::ChooseType() {
  SelectType dialog(this);
  dialog.DoModal();
  return dialog.m_selectedType;
}

void CVELDDlg::OnOpenXml() {
  // Loading annotation files comes with the annotation reader.
}

void CVELDDlg::OnSaveXml() {
  // Saving comes with the annotation writer.
}

void CVELDDlg::OnExit() {
  imageWindow_.CloseAll();
  Dialog::reject();
}

void CVELDDlg::reject() { OnExit(); }

}  // namespace veld
