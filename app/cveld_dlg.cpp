#include "app/cveld_dlg.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include <QDir>
#include <QFile>
#include <QMessageBox>

#include "app/app_icon.h"
#include "app/cabout_dlg.h"
#include "app/on_image_mouse.h"
#include "annotation_xml/annotation_writer.h"
#include "annotation_xml/load_annotations.h"
#include "annotation_xml/save_command.h"
#include "annotation_xml/save_records.h"
#include "marking/select_type.h"
#include "toolkit/file_dialog.h"
#include "toolkit/image_window_requests.h"
#include "workspace/open_image.h"
#include "workspace/quoted_text.h"

namespace veld {

namespace {

// Paths are handed to the core in the native narrow encoding of file names.
std::string NarrowPath(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

// Asks before a save replaces a file that is not one of the tool's own: what
// such a file holds beyond regions (masks, metadata, deleted objects of the
// polygon dialect, or anything else) would be gone.
bool MayReplaceForeignFile(QWidget* parent, const QString& path) {
  return QMessageBox::question(
             parent, parent->windowTitle(),
             QObject::tr("%1 already exists and is not an annotation file in this tool's "
                         "format.\nReplacing it loses everything the file holds.\n\n"
                         "Replace it?")
                 .arg(QDir::toNativeSeparators(path)),
             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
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
  qApp->installEventFilter(new ImageWindowRequests(
      QString::fromStdString(workspace_.windowName), [this] { OnImageEscape(); },
      [this] { OnImageWindowClose(); }, this));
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

void CVELDDlg::ShowFileError(const QString& path, const std::string& reason,
                             const QString& more) {
  QString text = tr("Cannot open %1:\n%2.")
                     .arg(QDir::toNativeSeparators(path), QString::fromStdString(reason));
  if (!more.isEmpty()) text += "\n\n" + more;
  QMessageBox::warning(this, windowTitle(), text);
}

bool CVELDDlg::MayDropUnsavedRegions(const QString& question) {
  if (!workspace_.unsavedChanges) return true;
  return QMessageBox::question(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

void CVELDDlg::OnOpenImageFile() {
  RunCommand([this] {
    if (!MayDropUnsavedRegions(
            tr("Opening an image drops the regions marked so far, and some are not saved.\n"
               "Open an image all the same?"))) {
      return;
    }
    FileDialog dialog(true, QStringLiteral("jpg"), QString(),
                      QStringLiteral("jpeg(*.jpg)|*.jpg|All files(*.*)|*.*||"), this);
    QString path;
    if (dialog.DoModal() == IDOK) {
      path = dialog.GetPathName();
      const Status opened = OpenImageIntoGrid(workspace_, NarrowPath(path));
      if (!opened.ok()) ShowFileError(path, opened.reason());
    }
    ResetAnnotationState(workspace_);
    // Also after a cancel or a failed open: the regions just dropped must
    // not stay on screen, where they could no longer be selected.
    const Status shown = marker_.ShowRegions();
    if (!shown.ok()) ShowFileError(path, shown.reason());
    EnableDlgItem(kIdOpenXml, true);
  });
}

void CVELDDlg::OnImageMouse(int event, int x, int y) {
  // The callback comes from HighGUI's event handling: nothing may escape it.
  RunCommand([&] { marker_.OnMouse(event, x, y); });
}

void CVELDDlg::OnImageEscape() {
  RunCommand([this] { marker_.EndMark(); });
}

void CVELDDlg::OnImageWindowClose() {
  RunCommand([this] {
    if (workspace_.unsavedChanges) {
      QMessageBox question(QMessageBox::Question, windowTitle(),
                           tr("Some regions of the open images are not saved."),
                           QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
      question.setInformativeText(
          tr("Save them before the images close, drop them, or keep the images open?"));
      question.setDefaultButton(QMessageBox::Save);
      question.setEscapeButton(QMessageBox::Cancel);
      switch (question.exec()) {
        case QMessageBox::Save: OnSaveXml(); return;
        case QMessageBox::Discard: break;
        default: return;  // the window stays, with everything in it
      }
    }
    CloseImagesUnsaved();
  });
}

void CVELDDlg::CloseImagesUnsaved() {
  CloseImages(workspace_);
  EnableDlgItem(kIdOpenXml, false);
  imageWindow_.Close(workspace_.windowName);
}

TypeChoice CVELDDlg::ChooseType() {
  SelectType dialog(this);
  const int result = dialog.DoModal();
  return TypeChoice{dialog.m_selectedType, result == IDOK};
}

void CVELDDlg::OnOpenXml() {
  RunCommand([this] {
    if (workspace_.imageGrid.empty()) {
      // Regions are drawn on the images they belong to: with none open there
      // is nothing to draw them on.
      QMessageBox::information(this, windowTitle(),
                               tr("Open the page image first: annotations are drawn on the "
                                  "image they belong to."));
      return;
    }
    FileDialog dialog(true, QStringLiteral("xml"), QString(),
                      QStringLiteral("xml(*.xml)|*.xml|All files(*.*)|*.*||"), this);
    if (dialog.DoModal() != IDOK) return;
    const QString path = dialog.GetPathName();
    const LoadResult loaded = LoadAnnotationFile(workspace_, NarrowPath(path));
    if (loaded.noRootElement) {
      // The word the tool has always written for a file without a root
      // element, which scripts around it may look for.
      std::fputs("rooot", stdout);
      std::fflush(stdout);
    }
    if (loaded.alreadyLoaded) {
      QMessageBox::information(this, windowTitle(),
                               tr("%1 is already loaded: its regions are on the canvas.")
                                   .arg(QDir::toNativeSeparators(path)));
      return;
    }
    if (!loaded.redrawn) {
      // A load that failed changed nothing: the window keeps what it shows.
      ShowFileError(path, loaded.status.reason());
      return;
    }
    const Status shown = imageWindow_.Show(workspace_.windowName, workspace_.currentImage);
    if (!shown.ok()) ShowFileError(path, shown.reason());
    // What became of the file, all in one message.
    QStringList notes;
    for (const std::string& note : loaded.notes) notes << QString::fromStdString(note);
    const std::string& name = loaded.imageName;
    const auto& names = workspace_.imageGrid.imageNames;
    if (std::find(names.begin(), names.end(), name) == names.end()) {
      notes << tr("%1 holds the annotations of %2, which is not open: nothing of it is drawn.")
                   .arg(QDir::toNativeSeparators(path),
                        QString::fromStdString(QuoteForMessage(name)));
    }
    if (!loaded.status.ok()) {
      // Read in part: what was read is drawn, and the user learns why not all.
      ShowFileError(path, loaded.status.reason(), notes.join('\n'));
      return;
    }
    QMessageBox::information(this, windowTitle(), notes.join('\n'));
  });
}

void CVELDDlg::OnSaveXml() {
  RunCommand([this] {
    if (workspace_.imageGrid.empty()) {
      QMessageBox::information(this, windowTitle(),
                               tr("No image is open: there is nothing to save."));
      return;
    }
    PrepareSave(workspace_);
    // The list is walked by index against its current size, as the mouse
    // handling could in principle replace it while a dialog is open.
    for (size_t i = 0; i < workspace_.annotations.size(); ++i) {
      SaveAnnotation(workspace_.annotations[i]);
    }
    workspace_.unsavedChanges = false;
    EnableDlgItem(kIdOpenXml, false);
    imageWindow_.Close(workspace_.windowName);
  });
}

void CVELDDlg::SaveAnnotation(ImageAnnotation annotation) {
  const QString image = QString::fromStdString(annotation.imageName);
  for (;;) {
    FileDialog dialog(false, QStringLiteral("xml"), QStringLiteral("*.xml"),
                      QStringLiteral("MyType Files (*.xml)|*.xml|All Files (*.*)|*.*||"), this);
    dialog.SetTitle(tr("Save the annotations of %1").arg(image));
    if (dialog.DoModal() == IDOK) {
      const QString path = dialog.GetPathName();
      const std::string target = NarrowPath(path);
      // A target the writer refuses is reported before any question about it.
      Status written = CheckSaveTarget(target);
      if (written.ok()) {
        if (ReplacesForeignFile(target) && !MayReplaceForeignFile(this, path)) continue;
        written = WriteAnnotationXml(ToXmlAnnotation(annotation), target);
        if (written.ok()) return;
      }
      QMessageBox::warning(this, windowTitle(),
                           tr("Cannot save %1:\n%2.\n\nChoose another file for the "
                              "annotations of %3.")
                               .arg(QDir::toNativeSeparators(path),
                                    QString::fromStdString(written.reason()), image));
      continue;
    }
    if (annotation.regions.empty()) return;
    const int count = static_cast<int>(annotation.regions.size());
    if (QMessageBox::question(this, windowTitle(),
                              tr("The %n region(s) of %1 will not be saved. Drop them?", "", count)
                                  .arg(image),
                              QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) == QMessageBox::Yes) {
      return;
    }
  }
}

void CVELDDlg::OnExit() {
  if (!MayDropUnsavedRegions(tr("Some regions are not saved.\nLeave without saving them?"))) {
    return;
  }
  imageWindow_.CloseAll();
  Dialog::reject();
}

void CVELDDlg::reject() { OnExit(); }

}  // namespace veld
