#include "app/cveld_dlg.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <new>
#include <utility>

#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QTime>
#include <QWindow>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QMessageBox>
#include <QShortcut>
#include <QApplication>

#include "app/app_icon.h"
#include "app/autosave_setting.h"
#include "app/cabout_dlg.h"
#include "app/image_edit_keys.h"
#include "app/select_type.h"
#include "app/snap_setting.h"
#include "commands/load_annotations.h"
#include "commands/open_job.h"
#include "commands/open_image.h"
#include "commands/ordered_workers.h"
#include "commands/save_command.h"
#include "formats/format_table.h"
#include "model/quoted_text.h"
#include "toolkit/busy_cursor.h"
#include "toolkit/file_dialog.h"
#include "toolkit/image_window_requests.h"
#include "toolkit/once_shown.h"
#include "toolkit/screen_area.h"
#include "views/grid_layout.h"
#include "views/worker_pool_start.h"

namespace veld {

namespace {

// Paths are handed to the core in the native narrow encoding of file names.
std::string NarrowPath(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

// The question the core asks for before a save writes `path`, put to the
// user; true when the save may go on.
bool MayWrite(QWidget* parent, SaveQuestion question, const QString& path) {
  const QString file = QDir::toNativeSeparators(path);
  QString text;
  switch (question) {
    case SaveQuestion::kNone: return true;
    case SaveQuestion::kReplacesForeignFile:
      text = QObject::tr("%1 already exists and is not an annotation file in this tool's "
                         "format.\nReplacing it loses everything the file holds.\n\n"
                         "Replace it?")
                 .arg(file);
      break;
    case SaveQuestion::kReplacesOtherFile:
      text = QObject::tr("%1 already exists and is not the file these regions were read "
                         "from.\nReplacing it loses everything the file holds.\n\n"
                         "Replace it?")
                 .arg(file);
      break;
    case SaveQuestion::kOverwritesChangedSource:
      text = QObject::tr("%1 has changed on disk since these regions were read from it.\n"
                         "Saving onto it drops that change.\n\nOverwrite it?")
                 .arg(file);
      break;
  }
  return QMessageBox::question(parent, parent->windowTitle(), text,
                               QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

// Asks the retype's question (PageRetypeQuestion): true to retype. Cancel,
// the default, keeps the region as it is.
bool AskToRetype(QWidget* parent, const std::string& question) {
  QMessageBox box(QMessageBox::Question, parent->windowTitle(), QString::fromStdString(question),
                  QMessageBox::Ok | QMessageBox::Cancel, parent);
  box.button(QMessageBox::Ok)->setText(QObject::tr("Retype"));
  box.setDefaultButton(QMessageBox::Cancel);
  return box.exec() == QMessageBox::Ok;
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
    return Status::NoMemory("there is not enough memory for it");
  } catch (const std::exception& e) {
    return Status::Error(e.what());
  }
}

// The bytes of decoded pixels the views keep: the canvas cells of a job of
// hundreds of pages (an A4 page at 1/8 is 0.4 MB), the page in view and the
// pages beside it (26 MB whole, 6.5 MB at the fit of a screen).
constexpr std::size_t kPixelCacheBytes = 160u << 20;
// Decoding the pages of a job on more workers than this gains little, and
// each holds a page's file and, for what decodes only whole, its pixels.
constexpr int kJobOpenWorkers = 6;

}  // namespace

CVELDDlg::CVELDDlg(Document& document, QWidget* parent)
    : Dialog(parent),
      icon_(AppIcon()),
      document_(document),
      // The callback gets the handler back as it was given: as a handler.
      imageWindow_(&veld::OnImageMouse, static_cast<ImageMouseHandler*>(this)),
      typeChooser_(this),
      retypeQuestion_([this](const std::string& question) { return AskToRetype(this, question); }),
      pixelCache_(kPixelCacheBytes),
      marker_(document_, typeChooser_, retypeQuestion_, imageWindow_, &pixelCache_),
      drafter_(&pixelCache_) {
  ui_.setupUi(this);
  imageWindow_.SetAnchor(this);
  typeChooser_.KeepClear([this] { return MarkedBoxOnScreen(); });
  marker_.SetSnapEdits(SnapSettingOn());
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
      {QKeySequence(Qt::CTRL | Qt::Key_S), [this] { OnSaveInPlace(); }},
      {QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { OnUndo(); }},
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] { OnRedo(); }},
      {QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { OnRedo(); }},
  };
  for (const auto& [key, command] : commandKeys_) {
    // Window context: nothing fires while a modal dialog is open.
    connect(new QShortcut(key, this), &QShortcut::activated, this, command);
  }
  qApp->installEventFilter(new ImageWindowRequests(
      QString::fromLatin1(kImageWindowName),
      [this](int key, Qt::KeyboardModifiers modifiers) { return OnImageKey(key, modifiers); },
      [this] { OnImageWindowClose(); }, this,
      [this](QPoint turn, Qt::KeyboardModifiers modifiers, QPoint at) {
        return OnImageWheel(turn, modifiers, at);
      }));
  // The image window is made, and OpenCV's workers started, while the user
  // chooses the first page, so that the first open only fills and maps the
  // window, as every later open does.
  RunOnceShown(this, [this] {
    StartOpenCvWorkerPool();
    imageWindow_.Prepare(kImageWindowName);
  });
  autosaveTimer_.setInterval(static_cast<int>(kPollEvery.count()));
  connect(&autosaveTimer_, &QTimer::timeout, this,
          [this] { RunCommand([this] { PollAutosave(); }); });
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
  if (openingStartFiles_) startMessages_.back().failure = true;
}

void CVELDDlg::Warn(const QString& text) {
  Tell(QMessageBox::Warning, text);
}

void CVELDDlg::Tell(QMessageBox::Icon icon, const QString& text) {
  if (openingStartFiles_) {
    std::fprintf(stderr, "veld: %s\n", text.simplified().toLocal8Bit().constData());
    std::fflush(stderr);
    startMessages_.push_back({icon, text, false});
    return;
  }
  if (icon == QMessageBox::Warning) {
    QMessageBox::warning(this, windowTitle(), text);
  } else {
    QMessageBox::information(this, windowTitle(), text);
  }
}

bool CVELDDlg::MayDropUnsavedRegions(const QString& question) {
  if (!document_.anyChanged()) return true;
  return QMessageBox::question(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

void CVELDDlg::OnOpenImageFile() {
  RunCommand([this] {
    // Opening another page keeps every region: nothing to ask.
    FileDialog dialog(true, QStringLiteral("jpg"), QString(),
                      QStringLiteral("jpeg(*.jpg)|*.jpg|All files(*.*)|*.*||"), this);
    dialog.SetDirectory(folders_.StartFolder(DialogFolders::Kind::kImages));
    const bool chosen = dialog.DoModal() == IDOK;
    ui_.openXmlButton->setEnabled(true);
    if (!chosen) return;  // a cancel changes nothing
    folders_.Remember(DialogFolders::Kind::kImages, dialog.GetPathName());
    OpenImage(dialog.GetPathName());
  });
}

void CVELDDlg::OpenImage(const QString& path) {
  OpenedImage opened;
  const Status status = Busy([&] {
    // Decoded at the scale of its cell on the canvas with it tiled in.
    const GridLayout layout = ComputeGridLayout(document_.pageCount() + 1);
    opened = OpenPageImage(document_, NarrowPath(QFileInfo(path).absoluteFilePath()),
                           &pixelCache_, cv::Size(layout.cellWidth, layout.cellHeight));
    return opened.status;
  });
  ui_.openXmlButton->setEnabled(true);
  if (!status.ok()) {
    ShowFileError(path, status.reason());
    return;
  }
  const Status shown = Busy([this] { return marker_.ShowRegions(); });
  if (!shown.ok()) ShowFileError(path, shown.reason());
  if (opened.alreadyOpen) {
    Tell(QMessageBox::Information,
         tr("%1 is open already, as page %2: its regions are on the canvas.")
             .arg(QDir::toNativeSeparators(path), QString::number(opened.page + 1)));
    return;
  }
  if (!opened.damage.empty()) {
    // Shown over the opened page, so that the user can look at it at once.
    Warn(tr("%1 opened, but the decoder reported damage: %2.\n\n"
            "Parts of the page may be missing or wrong.")
             .arg(QDir::toNativeSeparators(path), QString::fromStdString(opened.damage)));
  }
}

void CVELDDlg::WaitUntilShown() {
  // The image window opens beside this dialog: wait until the window system
  // has put the dialog in its place. On a loaded machine that can take some
  // seconds; the limit is for a dialog that is never shown (started
  // minimized), which then gets its files all the same.
  if (QWindow* window = windowHandle()) {
    QElapsedTimer waited;
    waited.start();
    while (!window->isExposed() && waited.elapsed() < 15000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QCoreApplication::processEvents();
  }
}

void CVELDDlg::OpenStartFiles(const std::vector<std::string>& images,
                              const std::vector<std::string>& annotations) {
  WaitUntilShown();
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
  ShowStartMessages(images.size() + annotations.size());
}

void CVELDDlg::ShowStartMessages(std::size_t files) {
  ShowGatheredMessages(
      tr("%1 of the %2 files given could not be opened; the others are open.")
          .arg(QStringLiteral("%1"), QString::number(files)),
      tr("The files given are open, with these notes."));
}

void CVELDDlg::ShowGatheredMessages(const QString& failed, const QString& notes) {
  std::vector<StartMessage> messages;
  messages.swap(startMessages_);
  if (messages.empty()) return;
  if (messages.size() == 1) {
    Tell(messages.front().icon, messages.front().text);
    return;
  }
  // However many files fail, one box: the first ones are named in its
  // text, every message is in its details, which scroll.
  constexpr int kNamedInText = 8;
  const auto failures = static_cast<int>(std::count_if(
      messages.begin(), messages.end(), [](const StartMessage& m) { return m.failure; }));
  QString text = failures > 0 ? failed.arg(failures) : notes;
  text += "\n";
  QString details;
  int named = 0;
  bool warned = false;
  // The failures first: those are what the user must act on.
  for (const bool failure : {true, false}) {
    for (const StartMessage& message : messages) {
      if (message.failure != failure) continue;
      warned = warned || message.icon == QMessageBox::Warning;
      if (named < kNamedInText) text += "\n" + message.text.simplified();
      ++named;
      details += message.text.simplified() + "\n";
    }
  }
  if (named > kNamedInText) {
    text += "\n\n" + tr("and %1 more (Show Details...).").arg(named - kNamedInText);
  }
  QMessageBox box(warned ? QMessageBox::Warning : QMessageBox::Information, windowTitle(), text,
                  QMessageBox::Ok, this);
  box.setDetailedText(details.trimmed());
  box.exec();
}

void CVELDDlg::OpenJobFolder(const std::string& folder) {
  WaitUntilShown();
  const std::string absolute =
      NarrowPath(QFileInfo(QFile::decodeName(folder.c_str())).absoluteFilePath());
  JobListing listing;
  const Status listed = Busy([&] {
    listing = ListJobPages(absolute);
    return listing.status;
  });
  if (!listed.ok()) {
    // Nothing opens: a folder without page images is no job. Said as the
    // command line's other failures are, also on standard error.
    openingStartFiles_ = true;
    ShowFileError(QFile::decodeName(absolute.c_str()), listed.reason());
    openingStartFiles_ = false;
    ShowGatheredMessages(QString(), QString());
    return;
  }
  OpenJobPages(listing.pages, {absolute});
}

void CVELDDlg::OpenJobImages(const std::vector<std::string>& images) {
  WaitUntilShown();
  std::vector<std::string> files;
  std::vector<std::string> folders;
  for (const std::string& image : images) {
    const QFileInfo file(QFile::decodeName(image.c_str()));
    files.push_back(NarrowPath(file.absoluteFilePath()));
    const std::string folder = NarrowPath(file.absolutePath());
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(folder);
    }
  }
  OpenJobPages(JobPagesOfFiles(files), folders);
}

void CVELDDlg::OpenJobPages(const std::vector<JobPage>& pages,
                            const std::vector<std::string>& folders) {
  openingStartFiles_ = true;
  // Autosave only where this instance holds the lock: two instances never
  // write into the same files.
  bool locked = true;
  for (const std::string& folder : folders) {
    JobLock lock;
    const Status taken = lock.Take(folder);
    if (!taken.ok()) {
      locked = false;
      Warn(tr("Autosave is off: %1.\nThe pages open; Ctrl+S saves them.")
               .arg(QString::fromStdString(taken.reason())));
      continue;
    }
    jobLocks_.push_back(std::move(lock));
  }
  // The problems of a page that did not open count as a file that could not
  // be opened, those of one that did as notes.
  int opened = 0;
  {
    BusyCursor busy;
    JobOpening how;
    how.cache = &pixelCache_;
    how.jobs = std::min(DefaultJobs(), kJobOpenWorkers);
    how.opened = [&](const JobPage&, bool open, const std::vector<JobProblem>& problems) {
      if (open) ++opened;
      for (const JobProblem& problem : problems) {
        const QString file = QFile::decodeName(problem.file.c_str());
        if (open) {
          Warn(tr("%1: %2.").arg(QDir::toNativeSeparators(file),
                                 QString::fromStdString(problem.reason)));
        } else {
          ShowFileError(file, problem.reason);
        }
      }
    };
    RunCommand([&] { OpenJob(document_, pages, how); });
  }
  openingStartFiles_ = false;
  if (opened > 0) {
    job_ = true;
    ui_.openXmlButton->setEnabled(true);
    const bool autosave = locked && AutosaveSettingOn();
    if (autosave) {
      // Written on a thread of its own: a page of thousands of regions
      // takes longer to write than a keystroke may wait.
      autosaver_.emplace(document_, AutosaveTiming(), Autosaver::Writing::kInBackground);
      autosaveTimer_.start();
    }
    // A job too large to tile readably is shown in sheets of pages.
    marker_.SetSheets(true);
    marker_.SetTitleOptions(TitleOptions{true, autosave ? "" : "autosave is off"});
    const Status shown = Busy([this] { return marker_.ShowRegions(); });
    if (!shown.ok()) {
      Warn(tr("Cannot show the pages:\n%1.").arg(QString::fromStdString(shown.reason())));
    }
  } else {
    jobLocks_.clear();
  }
  // After the pages are shown: the message holds none of them back.
  ShowGatheredMessages(tr("%1 of the %2 pages could not be opened; the others are open.")
                           .arg(QStringLiteral("%1"), QString::number(pages.size())),
                       tr("The pages are open, with these notes."));
}

void CVELDDlg::EndJob() {
  autosaveTimer_.stop();
  autosaver_.reset();
  jobLocks_.clear();
  job_ = false;
  marker_.SetSheets(false);
  marker_.SetTitleOptions(TitleOptions());
}

void CVELDDlg::TellInTitle(const QString& news) {
  marker_.SetTitleOptions(TitleOptions{job_, news.simplified().toStdString()});
}

void CVELDDlg::PollAutosave() {
  // While a save dialog, a question or the type dialog is open the user is
  // deciding what becomes of the pages: nothing is written under it.
  QWidget* modal = QApplication::activeModalWidget();
  if (!autosaver_ || (modal != nullptr && modal != this)) return;
  ReportAutosave(autosaver_->Poll(std::chrono::steady_clock::now()));
}

void CVELDDlg::ReportAutosave(const AutosavePass& pass) {
  if (pass.written.empty() && pass.notices.empty()) return;
  const QString at = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
  QString news;
  if (pass.written.size() == 1) {
    news = tr("autosaved %1 at %2")
               .arg(QString::fromStdString(document_.page(pass.written.front()).image.name), at);
  } else if (!pass.written.empty()) {
    news = tr("autosaved %1 pages at %2").arg(pass.written.size()).arg(at);
  }
  // Each notice comes once; the last one stands in the title until news
  // replaces it, and every one is a line on standard error.
  // The title names the file, standard error gives its whole path.
  const auto say = [](const AutosaveNotice& notice, const QString& file) {
    const QString reason = QString::fromStdString(notice.reason);
    return notice.kind == AutosaveNotice::Kind::kWriteFailed
               ? tr("autosave cannot write %1: %2; the work is kept").arg(file, reason)
               : tr("%1 is not autosaved: %2; press Ctrl+S to save it").arg(file, reason);
  };
  for (const AutosaveNotice& notice : pass.notices) {
    const QString path = QDir::toNativeSeparators(QFile::decodeName(notice.path.c_str()));
    news = say(notice, QFileInfo(path).fileName());
    std::fprintf(stderr, "veld: %s\n", say(notice, path).toLocal8Bit().constData());
  }
  std::fflush(stderr);
  TellInTitle(news);
}

void CVELDDlg::OnImageMouse(int event, int x, int y) {
  // The callback comes from HighGUI's event handling: nothing may escape it.
  RunCommand([&] {
    // A movement with the left button up ends a drag whose release was
    // never told (a window that took the pointer meanwhile).
    if (event == kMouseMove && !(QApplication::mouseButtons() & Qt::LeftButton)) {
      marker_.OnMouse(kLeftButtonUp, x, y);
    }
    marker_.OnMouse(event, x, y);
    // A dialog the click opened (the type dialog, a question) has closed:
    // the keys go back to the picture, whichever window the window manager
    // gave them to.
    if (event == kLeftButtonDown || event == kRightButtonDown || event == kMiddleButtonDown) {
      imageWindow_.TakeBackFocus(kImageWindowName);
    }
    imageWindow_.SetPointerShape(kImageWindowName, PointerShapeFor(marker_.PartUnderPointer()));
  });
}

bool CVELDDlg::OnImageKey(int key, Qt::KeyboardModifiers modifiers) {
  if (key == Qt::Key_Escape && CancelDraft()) return true;
  if (key == Qt::Key_D && !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    OnDraftKey(modifiers & Qt::ShiftModifier);
    return true;
  }
  if (key == Qt::Key_Escape) {
    // A drag, a pending corner, a selection first; then out of the page view.
    RunCommand([this] {
      if (!marker_.CancelInnermost()) marker_.LeavePageView();
    });
    return true;
  }
  if (review_ && OnReviewKey(key, modifiers)) return true;
  bool edited = false;
  RunCommand([&] {
    edited = HandleImageEditKey(marker_, key, modifiers);
    if (edited) imageWindow_.TakeBackFocus(kImageWindowName);  // after a question
  });
  if (edited) return true;
  if (OnReadingOrderKey(key, modifiers)) return true;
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

bool CVELDDlg::OnReadingOrderKey(int key, Qt::KeyboardModifiers modifiers) {
  const Qt::KeyboardModifiers held =
      modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
  if (key == Qt::Key_O && held == Qt::NoModifier) {
    RunCommand([this] { marker_.ToggleReadingOrder(); });
    return true;
  }
  if (key == Qt::Key_O && held == Qt::ShiftModifier) {
    RunCommand([this] { marker_.OrderPageByColumns(); });
    return true;
  }
  if ((key == Qt::Key_Home || key == Qt::Key_End) && held == Qt::ControlModifier) {
    RunCommand([this, key] { marker_.PutSelectionInOrder(key == Qt::Key_Home); });
    return true;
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
                                FreeScreenArea(QString::fromLatin1(kImageWindowName)));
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
  // Pages in the page view; on the tiled canvas of a job in sheets, sheets.
  const PageView* view = marker_.pageView();
  if (view == nullptr && !(job_ && marker_.ShownPages().count < document_.pageCount())) {
    return false;
  }
  using Turn = RegionMarker::PageTurn;
  std::optional<Turn> turn;
  switch (key) {
    case Qt::Key_PageDown:
    case Qt::Key_Space: turn = Turn::kNext; break;
    case Qt::Key_PageUp:
    case Qt::Key_Backspace: turn = Turn::kPrevious; break;
    case Qt::Key_Home: turn = Turn::kFirst; break;
    case Qt::Key_End: turn = Turn::kLast; break;
    default: break;
  }
  if (turn) {
    RunCommand([&] { marker_.TurnPage(*turn); });
    return true;
  }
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
  const std::string name = kImageWindowName;
  const int state = marker_.state();
  // In the page view the marking runs in the page's own pixels, which the
  // window shows through the view.
  const PageView* view = marker_.pageView();
  if (state == kNewRegionPending || state == kRemarkPending) {
    // The second corner is where the click that asks for the type is.
    const cv::Point corner = view != nullptr ? view->PixelCentreInView(marker_.firstCorner())
                                             : marker_.firstCorner();
    const auto first = imageWindow_.ToScreen(name, corner);
    return first ? QRect(*first, QCursor::pos()).normalized() : QRect();
  }
  // A region to retype is the one under the click: in the page view, where
  // its box lies in the page's pixels, the click itself is kept clear.
  if (state == kSelected && view != nullptr) return QRect(QCursor::pos(), QSize(1, 1));
  if (state == kSelected) {
    const cv::Rect box = marker_.SelectedBoxOnSurface();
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
    if (document_.anyChanged()) {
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
  EndJob();
  document_.Clear();
  ui_.openXmlButton->setEnabled(false);
  imageWindow_.Close(kImageWindowName);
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
  if (!document_.empty()) return true;
  // Regions are drawn on the images they belong to: with none open there
  // is nothing to draw them on.
  Tell(QMessageBox::Information, tr("Open the page image first: annotations are drawn on the "
                                    "image they belong to."));
  return false;
}

void CVELDDlg::LoadAnnotations(const QString& path) {
  LoadResult loaded;
  {
    BusyCursor busy;
    loaded = LoadAnnotationFile(document_, NarrowPath(QFileInfo(path).absoluteFilePath()));
  }
  if (loaded.noRootElement) {
    // The word the tool has always written for a file without a root
    // element, which scripts around it may look for.
    std::fputs("rooot", stdout);
    std::fflush(stdout);
  }
  if (loaded.alreadyLoaded) {
    Tell(QMessageBox::Information, tr("%1 is already loaded: its regions are on the canvas.")
                                       .arg(QDir::toNativeSeparators(path)));
    return;
  }
  if (!loaded.wasRead) {
    // A load that failed changed nothing: the window keeps what it shows.
    ShowFileError(path, loaded.status.reason());
    return;
  }
  // The regions were put on their page: a corner or a selection taken
  // before means nothing now.
  marker_.ForgetMark();
  const Status shown = Busy([this] { return marker_.ShowRegions(); });
  if (!shown.ok()) ShowFileError(path, shown.reason());
  // What became of the file, all in one message.
  QStringList notes;
  for (const std::string& note : loaded.notes) notes << QString::fromStdString(note);
  if (loaded.page < 0) {
    notes << tr("%1 holds the annotations of %2, which is not open: nothing of it is drawn.")
                 .arg(QDir::toNativeSeparators(path),
                      QString::fromStdString(QuoteForMessage(loaded.imageName)));
  }
  if (!loaded.status.ok()) {
    // Read in part: what was read is drawn, and the user learns why not all.
    ShowFileError(path, loaded.status.reason(), notes.join('\n'));
    return;
  }
  if (job_ && !openingStartFiles_) {
    // A job's loads come often: the title says it, no box to answer.
    TellInTitle(notes.join(QStringLiteral("; ")));
    return;
  }
  Tell(QMessageBox::Information, notes.join('\n'));
}

void CVELDDlg::OnSaveXml() {
  RunCommand([this] {
    if (autosaving()) ReportAutosave(autosaver_->FinishWriting(std::chrono::steady_clock::now()));
    if (document_.empty()) {
      QMessageBox::information(this, windowTitle(),
                               tr("No image is open: there is nothing to save."));
      return;
    }
    // Each page in turn, then the images close. The count is read anew each
    // time: nothing may reach past the pages while a dialog is open.
    for (int page = 0; page < document_.pageCount(); ++page) SavePageAsked(page, true);
    CloseImagesUnsaved();
  });
}

void CVELDDlg::OnSaveInPlace() {
  RunCommand([this] {
    // An autosave under way writes the same files: it ends first.
    if (autosaving()) ReportAutosave(autosaver_->FinishWriting(std::chrono::steady_clock::now()));
    // Nothing changed, nothing asked and nothing written.
    int written = 0;
    for (const SaveInPlace& step : PlanSaveInPlace(document_)) {
      if (step.page >= document_.pageCount()) break;
      if (!step.ask()) {
        bool chooseAnother = false;
        if (WritePage(step.page, QFile::decodeName(step.path.c_str()), *step.format,
                      &chooseAnother)) {
          ++written;
          continue;
        }
        if (!chooseAnother) continue;
        // A write that failed or was refused is offered another file.
      }
      if (SavePageAsked(step.page, false)) ++written;
    }
    // A job's title says it; elsewhere the title's count says it as ever.
    if (job_ && written > 0) {
      TellInTitle(tr("saved %1 at %2")
                      .arg(written == 1 ? tr("1 page") : tr("%1 pages").arg(written),
                           QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))));
    }
    marker_.ShowRegions();
  });
}

bool CVELDDlg::WritePage(int page, const QString& path, const Format& format,
                         bool* chooseAnother) {
  *chooseAnother = false;
  const std::string target = NarrowPath(path);
  // A target the writer refuses is reported before any question about it.
  Status written = CheckSaveTarget(target);
  if (written.ok()) {
    if (!MayWrite(this, QuestionBeforeSaving(document_, page, target, format), path)) {
      *chooseAnother = true;
      return false;
    }
    BusyCursor busy;
    written = SavePage(document_, page, target, format);
    if (written.ok()) return true;
  }
  const QString image = QString::fromStdString(document_.page(page).image.name);
  QMessageBox::warning(this, windowTitle(),
                       tr("Cannot save %1:\n%2.\n\nChoose another file for the "
                          "annotations of %3.")
                           .arg(QDir::toNativeSeparators(path),
                                QString::fromStdString(written.reason()), image));
  *chooseAnother = true;
  return false;
}

bool CVELDDlg::SavePageAsked(int page, bool mayDrop) {
  for (;;) {
    if (page >= document_.pageCount()) return false;
    const Page& held = document_.page(page);
    const QString image = QString::fromStdString(held.image.name);
    // The name offered is the file to save to in the everyday case: Enter
    // takes it, in the format the page's file is of.
    FileDialog dialog(false, QStringLiteral("xml"),
                      QFile::decodeName(SuggestedSaveFile(held).c_str()),
                      QString::fromStdString(SaveDialogFilter()), this);
    dialog.SetTitle(tr("Save the annotations of %1").arg(image));
    const int entry = SaveEntryOf(held.file.format);
    if (entry != 0) dialog.SetSelectedFilter(entry);
    if (dialog.DoModal() == IDOK) {
      const QString path = dialog.GetPathName();
      folders_.Remember(DialogFolders::Kind::kAnnotations, path);
      const Format* format = FormatOfSaveEntry(dialog.SelectedFilter());
      bool chooseAnother = false;
      if (format != nullptr && WritePage(page, path, *format, &chooseAnother)) return true;
      continue;
    }
    if (!mayDrop) return false;  // it stays open, unsaved
    const std::size_t count = AnnotationOfPage(document_.page(page)).regions.size();
    if (count == 0) return false;
    if (QMessageBox::question(this, windowTitle(),
                              count == 1
                                  ? tr("The 1 region of %1 will not be saved. Drop it?").arg(image)
                                  : tr("The %1 regions of %2 will not be saved. Drop them?")
                                        .arg(QString::number(count), image),
                              QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) == QMessageBox::Yes) {
      return false;
    }
  }
}

void CVELDDlg::OnExit() {
  // What a job changed in the moment before is written now rather than
  // asked about; a page that cannot be written is still asked about.
  if (autosaving()) ReportAutosave(autosaver_->Flush(std::chrono::steady_clock::now()));
  if (!MayDropUnsavedRegions(tr("Some regions are not saved.\nLeave without saving them?"))) {
    return;
  }
  imageWindow_.CloseAll();
  Dialog::reject();
}

void CVELDDlg::reject() { OnExit(); }

}  // namespace veld
