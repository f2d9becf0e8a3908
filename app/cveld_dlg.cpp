#include "app/cveld_dlg.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <utility>

#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QMessageBox>
#include <QShortcut>

#include "app/app_icon.h"
#include "app/cabout_dlg.h"
#include "app/on_image_mouse.h"
#include "app/select_type.h"
#include "annotation_xml/annotation_writer.h"
#include "annotation_xml/load_annotations.h"
#include "annotation_xml/save_command.h"
#include "annotation_xml/save_records.h"
#include "toolkit/busy_cursor.h"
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

// Runs `work` under the busy cursor. Whatever ends it, also an exception, is a
// Status, so that the steps a command runs after it are never skipped and the
// user learns which file it was.
template <typename Work>
Status Busy(Work work) {
  try {
    BusyCursor busy;
    return work();
  } catch (const std::bad_alloc&) {
    return Status::Error("there is not enough memory for it");
  } catch (const std::exception& e) {
    return Status::Error(e.what());
  }
}

}  // namespace

CVELDDlg::CVELDDlg(Workspace& workspace, QWidget* parent)
    : Dialog(parent),
      icon_(AppIcon()),
      workspace_(workspace),
      imageWindow_(&veld::OnImageMouse, this),
      typeChooser_(this),
      regions_(workspace_),
      marker_(workspace_, regions_, typeChooser_, imageWindow_) {
  ui_.setupUi(this);
  connect(ui_.openImageFileButton, &QPushButton::clicked, this,
          &CVELDDlg::OnOpenImageFile);
  connect(ui_.openXmlButton, &QPushButton::clicked, this, &CVELDDlg::OnOpenXml);
  connect(ui_.saveXmlButton, &QPushButton::clicked, this, &CVELDDlg::OnSaveXml);
  connect(ui_.exitButton, &QPushButton::clicked, this, &CVELDDlg::OnExit);
  // The keys of the commands, the same in this dialog and in the image
  // window. A key presses its button, so a disabled "OpenXML" ignores its
  // key as it ignores a click.
  const auto press = [](QPushButton* button) { return [button] { button->click(); }; };
  commandKeys_ = {
      {QKeySequence(Qt::CTRL | Qt::Key_O), press(ui_.openImageFileButton)},
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), press(ui_.openXmlButton)},
      {QKeySequence(Qt::CTRL | Qt::Key_S), press(ui_.saveXmlButton)},
      {QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { OnUndo(); }},
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] { OnRedo(); }},
      {QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { OnRedo(); }},
  };
  for (const auto& [key, command] : commandKeys_) {
    // Window context: nothing fires while a modal dialog is open.
    connect(new QShortcut(key, this), &QShortcut::activated, this, command);
  }
  qApp->installEventFilter(new ImageWindowRequests(
      QString::fromStdString(workspace_.windowName),
      [this](int key, Qt::KeyboardModifiers modifiers) { return OnImageKey(key, modifiers); },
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
    std::string damage;
    if (dialog.DoModal() == IDOK) {
      path = dialog.GetPathName();
      const Status opened =
          Busy([&] { return OpenImageIntoGrid(workspace_, NarrowPath(path), &damage); });
      if (!opened.ok()) ShowFileError(path, opened.reason());
    }
    regions_.Reset();  // a new canvas, a new history
    // Also after a cancel or a failed open: the regions just dropped must
    // not stay on screen, where they could no longer be selected.
    const Status shown = Busy([this] { return marker_.ShowRegions(); });
    if (!shown.ok()) ShowFileError(path, shown.reason());
    ui_.openXmlButton->setEnabled(true);
    if (!damage.empty()) {
      // Shown over the opened page, so that the user can look at it at once.
      QMessageBox::warning(this, windowTitle(),
                           tr("%1 opened, but the decoder reported damage: %2.\n\n"
                              "Parts of the page may be missing or wrong.")
                               .arg(QDir::toNativeSeparators(path),
                                    QString::fromStdString(damage)));
    }
  });
}

void CVELDDlg::OnImageMouse(int event, int x, int y) {
  // The callback comes from HighGUI's event handling: nothing may escape it.
  RunCommand([&] { marker_.OnMouse(event, x, y); });
}

bool CVELDDlg::OnImageKey(int key, Qt::KeyboardModifiers modifiers) {
  if (key == Qt::Key_Escape) {
    RunCommand([this] { marker_.EndMark(); });
    return true;
  }
  if (key == Qt::Key_Delete) {
    RunCommand([this] { marker_.DeleteSelection(); });
    return true;
  }
  const QKeySequence pressed(key | int(modifiers & (Qt::ControlModifier | Qt::ShiftModifier |
                                                    Qt::AltModifier | Qt::MetaModifier)));
  for (const auto& [sequence, command] : commandKeys_) {
    if (sequence == pressed) {
      command();
      return true;
    }
  }
  return false;
}

void CVELDDlg::OnUndo() {
  RunCommand([this] { marker_.Undo(); });
}

void CVELDDlg::OnRedo() {
  RunCommand([this] { marker_.Redo(); });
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
  regions_.StartHistory();
  ui_.openXmlButton->setEnabled(false);
  imageWindow_.Close(workspace_.windowName);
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
    LoadResult loaded;
    // The whole file is one step of the history.
    regions_.Load([&] {
      BusyCursor busy;
      loaded = LoadAnnotationFile(workspace_, NarrowPath(path));
      return loaded.redrawn;
    });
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
    marker_.TakeDrawnCanvas(workspace_.currentImage);  // the load drew the regions
    const Status shown = marker_.ShowRegions();  // the picture of currentImage, and the title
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
    {
      BusyCursor busy;
      PrepareSave(workspace_);
    }
    // The list is walked by index against its current size, as the mouse
    // handling could in principle replace it while a dialog is open.
    for (size_t i = 0; i < workspace_.annotations.size(); ++i) {
      SaveAnnotation(workspace_.annotations[i]);
    }
    regions_.StartHistory();
    ui_.openXmlButton->setEnabled(false);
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
        BusyCursor busy;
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
