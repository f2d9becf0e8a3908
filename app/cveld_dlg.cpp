#include "app/cveld_dlg.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <utility>

#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QWindow>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QMessageBox>
#include <QShortcut>

#include "app/app_icon.h"
#include "app/cabout_dlg.h"
#include "app/on_image_mouse.h"
#include "app/select_type.h"
#include "formats/annotation_writer.h"
#include "commands/load_annotations.h"
#include "commands/save_command.h"
#include "formats/page_writer.h"
#include "formats/save_records.h"
#include "toolkit/busy_cursor.h"
#include "toolkit/file_dialog.h"
#include "toolkit/image_window_requests.h"
#include "toolkit/screen_area.h"
#include "model/file_name.h"
#include "commands/open_image.h"
#include "model/quoted_text.h"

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

// Asks before a page-content save replaces a file other than the document
// its regions came from, which the save would edit instead.
bool MayReplaceOtherFile(QWidget* parent, const QString& path) {
  return QMessageBox::question(
             parent, parent->windowTitle(),
             QObject::tr("%1 already exists and is not the file these regions were read "
                         "from.\nReplacing it loses everything the file holds.\n\n"
                         "Replace it?")
                 .arg(QDir::toNativeSeparators(path)),
             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

// The position of "PAGE XML" among the save dialog's filter entries.
constexpr int kPageFilter = 2;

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
  imageWindow_.SetAnchor(this);
  typeChooser_.KeepClear([this] { return MarkedBoxOnScreen(); });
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
      [this] { OnImageWindowClose(); }, this,
      [this](QPoint turn, Qt::KeyboardModifiers modifiers, QPoint at) {
        return OnImageWheel(turn, modifiers, at);
      }));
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
  Warn(text);
}

void CVELDDlg::Warn(const QString& text) {
  if (openingStartFiles_) {
    std::fprintf(stderr, "veld: %s\n", text.simplified().toLocal8Bit().constData());
    std::fflush(stderr);
  }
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
    dialog.SetDirectory(folders_.StartFolder(DialogFolders::Kind::kImages));
    const bool chosen = dialog.DoModal() == IDOK;
    if (chosen) folders_.Remember(DialogFolders::Kind::kImages, dialog.GetPathName());
    OpenImage(chosen ? dialog.GetPathName() : QString());
  });
}

void CVELDDlg::OpenImage(const QString& path) {
  std::string damage;
  if (!path.isEmpty()) {
    const Status opened =
        Busy([&] { return OpenImageIntoGrid(workspace_, NarrowPath(path), &damage); });
    if (opened.ok()) {
      imagePaths_.push_back(QFileInfo(path).absoluteFilePath());
    } else {
      ShowFileError(path, opened.reason());
    }
  }
  regions_.Reset();  // a new canvas, a new history
  loadedFrom_.clear();
  // Also after a cancel or a failed open: the regions just dropped must
  // not stay on screen, where they could no longer be selected.
  const Status shown = Busy([this] { return marker_.ShowRegions(); });
  if (!shown.ok()) ShowFileError(path, shown.reason());
  ui_.openXmlButton->setEnabled(true);
  if (!damage.empty()) {
    // Shown over the opened page, so that the user can look at it at once.
    Warn(tr("%1 opened, but the decoder reported damage: %2.\n\n"
            "Parts of the page may be missing or wrong.")
             .arg(QDir::toNativeSeparators(path), QString::fromStdString(damage)));
  }
}

void CVELDDlg::OpenStartFiles(const std::vector<std::string>& images,
                              const std::vector<std::string>& annotations) {
  // The image window opens beside this dialog: wait until the window system
  // has put the dialog in its place.
  if (QWindow* window = windowHandle()) {
    QElapsedTimer waited;
    waited.start();
    while (!window->isExposed() && waited.elapsed() < 2000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QCoreApplication::processEvents();
  }
  openingStartFiles_ = true;
  // Relative names are the shell's: taken against the working folder, and
  // shown whole, as a file dialog gives them.
  const auto absolute = [](const std::string& path) {
    return QFileInfo(QFile::decodeName(path.c_str())).absoluteFilePath();
  };
  for (const std::string& image : images) {
    RunCommand([&] { OpenImage(absolute(image)); });
  }
  for (const std::string& annotation : annotations) {
    RunCommand([&] {
      if (HasImageForAnnotations()) LoadAnnotations(absolute(annotation));
    });
  }
  openingStartFiles_ = false;
}

void CVELDDlg::OnImageMouse(int event, int x, int y) {
  // The callback comes from HighGUI's event handling: nothing may escape it.
  RunCommand([&] { marker_.OnMouse(event, x, y); });
}

bool CVELDDlg::OnImageKey(int key, Qt::KeyboardModifiers modifiers) {
  if (key == Qt::Key_Escape) {
    // A pending corner or a selection first; then out of the page view.
    RunCommand([this] {
      if (!marker_.EndMark()) marker_.LeavePageView();
    });
    return true;
  }
  if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
      OnViewKey(key)) {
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

bool CVELDDlg::OnViewKey(int key) {
  switch (key) {
    case Qt::Key_Z:
      RunCommand([this] {
        if (marker_.pageView() != nullptr) {
          marker_.LeavePageView();
        } else {
          marker_.EnterPageView(marker_.PageUnderPointer(),
                                FreeScreenArea(QString::fromStdString(workspace_.windowName)));
        }
      });
      return true;
    case Qt::Key_S:
      RunCommand([this] { marker_.SnapSelection(); });
      return true;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      RunCommand([this] { marker_.Zoom(1); });
      return true;
    case Qt::Key_Minus:
      RunCommand([this] { marker_.Zoom(-1); });
      return true;
    default: break;
  }
  const PageView* view = marker_.pageView();
  if (view == nullptr) return false;
  // An arrow moves an eighth of the window.
  const cv::Size size = view->viewSize();
  const int across = std::max(1, size.width / 8), down = std::max(1, size.height / 8);
  cv::Point delta;
  switch (key) {
    case Qt::Key_Left: delta = cv::Point(-across, 0); break;
    case Qt::Key_Right: delta = cv::Point(across, 0); break;
    case Qt::Key_Up: delta = cv::Point(0, -down); break;
    case Qt::Key_Down: delta = cv::Point(0, down); break;
    default: return false;
  }
  RunCommand([&] { marker_.Pan(delta); });
  return true;
}

bool CVELDDlg::OnImageWheel(QPoint turn, Qt::KeyboardModifiers modifiers, QPoint at) {
  // On the tiled canvas the wheel changes nothing (it is not taken, and the
  // window's own zoom is held back).
  if (marker_.pageView() == nullptr) {
    wheelTurned_ = QPoint();
    return false;
  }
  constexpr int kNotch = 120;
  if (modifiers & Qt::ControlModifier) {
    wheelTurned_ += QPoint(0, turn.y() != 0 ? turn.y() : turn.x());
    const int steps = wheelTurned_.y() / kNotch;
    wheelTurned_.setY(wheelTurned_.y() % kNotch);
    if (steps != 0) RunCommand([&] { marker_.ZoomAt(steps, cv::Point(at.x(), at.y())); });
    return true;
  }
  // Two thirds of a view pixel per unit: 80 pixels a notch. Turning away
  // from oneself moves the page down into view, as in any document.
  QPoint move = (modifiers & Qt::ShiftModifier)
                    ? QPoint(turn.y() != 0 ? turn.y() : turn.x(), 0)
                    : turn;
  move = -move * 2 / 3;
  if (!move.isNull()) RunCommand([&] { marker_.Pan(cv::Point(move.x(), move.y())); });
  return true;
}

QRect CVELDDlg::MarkedBoxOnScreen() {
  const std::string& name = workspace_.windowName;
  const int state = workspace_.clickState;
  // In the page view the marking runs in the page's own pixels, which the
  // window shows through the view.
  const PageView* view = marker_.pageView();
  if (state == kNewRegionPending || state == kRemarkPending) {
    // The second corner is where the click that asks for the type is.
    const cv::Point corner =
        view != nullptr ? view->PixelCentreInView(workspace_.firstCorner) : workspace_.firstCorner;
    const auto first = imageWindow_.ToScreen(name, corner);
    return first ? QRect(*first, QCursor::pos()).normalized() : QRect();
  }
  // A region to retype is the one under the click: in the page view, where
  // its box lies in the page's pixels, the click itself is kept clear.
  if (state == kSelected && view != nullptr) return QRect(QCursor::pos(), QSize(1, 1));
  if (state == kSelected) {
    const cv::Rect box = MarkerRectangle(workspace_.selectedRegion);
    const auto topLeft = imageWindow_.ToScreen(name, box.tl());
    const auto bottomRight = imageWindow_.ToScreen(name, box.br());
    return topLeft && bottomRight ? QRect(*topLeft, *bottomRight).normalized() : QRect();
  }
  return QRect();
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

void CVELDDlg::ForgetOpenedFiles() {
  imagePaths_.clear();
  loadedFrom_.clear();
}

void CVELDDlg::CloseImagesUnsaved() {
  CloseImages(workspace_);
  ForgetOpenedFiles();
  regions_.StartHistory();
  ui_.openXmlButton->setEnabled(false);
  imageWindow_.Close(workspace_.windowName);
}

void CVELDDlg::OnOpenXml() {
  RunCommand([this] {
    if (!HasImageForAnnotations()) return;
    FileDialog dialog(true, QStringLiteral("xml"), QString(),
                      QStringLiteral("xml(*.xml)|*.xml|All files(*.*)|*.*||"), this);
    dialog.SetDirectory(folders_.StartFolder(DialogFolders::Kind::kAnnotations));
    if (dialog.DoModal() != IDOK) return;
    folders_.Remember(DialogFolders::Kind::kAnnotations, dialog.GetPathName());
    LoadAnnotations(dialog.GetPathName());
  });
}

bool CVELDDlg::HasImageForAnnotations() {
  if (!workspace_.imageGrid.empty()) return true;
  // Regions are drawn on the images they belong to: with none open there
  // is nothing to draw them on.
  const QString text = tr("Open the page image first: annotations are drawn on the "
                          "image they belong to.");
  if (openingStartFiles_) {
    std::fprintf(stderr, "veld: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
  }
  QMessageBox::information(this, windowTitle(), text);
  return false;
}

void CVELDDlg::LoadAnnotations(const QString& path) {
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
  loadedFrom_.emplace_back(loaded.imageName, QFileInfo(path).absoluteFilePath());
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
      const ImageAnnotation annotation = workspace_.annotations[i];
      SaveAnnotation(annotation, SuggestedSavePath(i, annotation.imageName));
    }
    ForgetOpenedFiles();
    regions_.StartHistory();
    ui_.openXmlButton->setEnabled(false);
    imageWindow_.Close(workspace_.windowName);
  });
}

QString CVELDDlg::SuggestedSavePath(size_t index, const std::string& imageName) const {
  for (const auto& [name, file] : loadedFrom_) {
    if (name != imageName) continue;
    // A load that was undone is not where the regions came from any more.
    const std::string canonical = CanonicalFilePath(NarrowPath(file));
    const auto& loaded = workspace_.loadedFiles;
    if (!canonical.empty() && std::find(loaded.begin(), loaded.end(), canonical) != loaded.end()) {
      return file;
    }
  }
  const QString name = QFile::decodeName(AnnotationFileNameFor(imageName).c_str());
  if (index >= imagePaths_.size()) return name;
  return QFileInfo(imagePaths_[index]).absoluteDir().filePath(name);
}

void CVELDDlg::SaveAnnotation(ImageAnnotation annotation, const QString& suggested) {
  const QString image = QString::fromStdString(annotation.imageName);
  for (;;) {
    // The name offered is the file to save to in the everyday case: Enter
    // takes it. The third entry writes a page-content file; regions read
    // from one are offered it first, so that saving goes back into that
    // document.
    FileDialog dialog(false, QStringLiteral("xml"), suggested,
                      QStringLiteral("MyType Files (*.xml)|*.xml|All Files (*.*)|*.*|"
                                     "PAGE XML (*.xml)|*.xml||"),
                      this);
    dialog.SetTitle(tr("Save the annotations of %1").arg(image));
    const std::string pageBase = PageBaseFile(annotation);
    if (!pageBase.empty()) dialog.SetSelectedFilter(kPageFilter);
    if (dialog.DoModal() == IDOK) {
      const QString path = dialog.GetPathName();
      folders_.Remember(DialogFolders::Kind::kAnnotations, path);
      const std::string target = NarrowPath(path);
      const bool page = dialog.SelectedFilter() == kPageFilter;
      // A target the writer refuses is reported before any question about it.
      Status written = CheckSaveTarget(target);
      if (written.ok()) {
        if (page ? ReplacesOtherThanPageBase(target, pageBase) && !MayReplaceOtherFile(this, path)
                 : ReplacesForeignFile(target) && !MayReplaceForeignFile(this, path)) {
          continue;
        }
        BusyCursor busy;
        written = page ? WritePageXml(annotation, target, PageWriteOptions())
                       : WriteAnnotationXml(ToXmlAnnotation(annotation), target);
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
                              count == 1
                                  ? tr("The 1 region of %1 will not be saved. Drop it?").arg(image)
                                  : tr("The %1 regions of %2 will not be saved. Drop them?")
                                        .arg(QString::number(count), image),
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
