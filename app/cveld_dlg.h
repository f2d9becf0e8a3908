// The main dialog: the four commands of the tool and the image window they
// drive, over the document that the application owns. It only asks and
// shows: the commands' work is done by the core.
#ifndef VELD_APP_CVELD_DLG_H_
#define VELD_APP_CVELD_DLG_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QIcon>
#include <QKeySequence>
#include <QMessageBox>
#include <QTimer>

#include "app/dialog_folders.h"
#include "app/on_image_mouse.h"
#include "app/page_drafter.h"
#include "app/type_dialog_chooser.h"
#include "commands/autosave.h"
#include "commands/job_lock.h"
#include "commands/job_pages.h"
#include "formats/format_table.h"
#include "formats/page_retype_question.h"
#include "marking/region_marker.h"
#include "model/decoded_page_cache.h"
#include "model/document.h"
#include "toolkit/dialog.h"
#include "toolkit/highgui_image_window.h"
#include "ui_main_dialog.h"

namespace veld {

class ReviewSession;

// Control ids of the main dialog's template.
inline constexpr int kIdOpenImageFile = 1000;
inline constexpr int kIdOpenXml = 1001;
inline constexpr int kIdSaveXml = 1002;
inline constexpr int kIdExit = IDCANCEL;
// System-menu command of the About item.
inline constexpr unsigned kIdmAboutBox = 0x0010;

class CVELDDlg : public Dialog, public ImageMouseHandler {
  Q_OBJECT

 public:
  // `document` is not owned and must outlive the dialog.
  explicit CVELDDlg(Document& document, QWidget* parent = nullptr);

  // A system-menu command: the About item opens the About box; other commands
  // have no meaning here.
  void OnSysCommand(unsigned nID, long lParam);

  HighGuiImageWindow& imageWindow() { return imageWindow_; }
  const Document& document() const { return document_; }
  RegionMarker& marker() { return marker_; }

  // Opens `images` (narrow paths) in order as "OpenImageFile" opens a chosen
  // file, then loads `annotations` as "OpenXML" loads one, with the same
  // messages; what cannot be opened is also written to standard error, for
  // the one who typed the command, and the rest still opens.
  void OpenStartFiles(const std::vector<std::string>& images,
                      const std::vector<std::string>& annotations);

  // Opens the job of the folder `folder` (`veld DIR`, a narrow path): its
  // page images, each with the regions of the file beside it, and takes the
  // folder's lock. Every problem is in one message that waits until the
  // pages that open are shown; a folder that holds no page image says so
  // and opens nothing. A lock another veld holds, or one that cannot be
  // made, opens the pages all the same, with autosave off, and says so in
  // that message; Ctrl+S still saves.
  void OpenJobFolder(const std::string& folder);
  // The same for the images `images` (narrow paths) given as a job
  // (`veld IMAGE IMAGE...`), with the lock of each folder they lie in.
  void OpenJobImages(const std::vector<std::string>& images);
  // Opens the job of `jobFolder` as OpenJobFolder does, then reviews it
  // against the annotation files of `reference` (a folder or a list, as
  // `veld compare` reads a side): the reference's regions and the
  // disagreements are drawn over the pages (app/cveld_review.cpp).
  void OpenReview(const std::string& reference, const std::string& jobFolder);
  // Whether a job is open and autosaves (its locks held, the setting on).
  bool autosaving() const { return autosaver_.has_value() && autosaver_->enabled(); }
  // One poll of the autosaver, as the timer makes it every kPollEvery.
  void PollAutosave();
  // Shows what an autosave pass did: its news in the title, each notice
  // also a line on standard error.
  void ReportAutosave(const AutosavePass& pass);

  // One mouse event of the image window, in canvas pixels.
  void OnImageMouse(int event, int x, int y) override;
  // A key pressed in the image window; true when it means something there
  // (see the README's table of keys).
  bool OnImageKey(int key, Qt::KeyboardModifiers modifiers);
  // The keys of a review: ] and [ go to the next and the previous
  // disagreement, Ctrl+Enter takes the reference's region, Ctrl+Backspace
  // keeps the page's. True when the key was one of them.
  bool OnReviewKey(int key, Qt::KeyboardModifiers modifiers);
  // A turn of the wheel over the image window (Qt's angle delta, 120 a
  // notch) at picture pixel `at`; true when it means something there: in
  // the page view it moves the page, and with Ctrl zooms it.
  bool OnImageWheel(QPoint turn, Qt::KeyboardModifiers modifiers, QPoint at);
  // The image window's close box: closes the images, after asking whether
  // to save, drop or keep regions that are not saved.
  void OnImageWindowClose();

 public slots:
  void OnOpenImageFile();
  void OnOpenXml();
  void OnSaveXml();
  // Ctrl+S: saves every changed page where it belongs (its file, in its
  // format; a page never saved asks once where) and keeps everything open.
  void OnSaveInPlace();
  // Closes every image window and ends the dialog; nothing is saved. Asks
  // first when regions are not saved.
  void OnExit();
  // Take back the last change to the regions, or make it again.
  void OnUndo();
  void OnRedo();

 protected:
  // Escape and the window manager's close end the dialog like "Exit".
  void reject() override;

 private:
  bool OnInitDialog();
  // Runs one command so that no exception can escape into the event loop;
  // a failure is shown to the user.
  template <typename Command>
  void RunCommand(Command command);
  // `more`, when given, follows the reason as a paragraph of its own.
  void ShowFileError(const QString& path, const std::string& reason,
                     const QString& more = QString());
  // A warning of the dialog; also on standard error while the files of the
  // command line open.
  void Warn(const QString& text);
  // A message of `icon` (a warning, or information). While the files of the
  // command line open, it goes to standard error and waits for the others:
  // ShowStartMessages shows them all at once.
  void Tell(QMessageBox::Icon icon, const QString& text);
  // The messages gathered while the files of the command line opened, of
  // `files` files: the one message as it is, or many in one box that counts
  // the files that could not be opened, names the first ones and holds them
  // all in its details.
  void ShowStartMessages(std::size_t files);
  // The gathered messages in one box (or the one message as it is), the
  // failures first, under `failed` with %1 the count of failures when there
  // are any, else under `notes`.
  void ShowGatheredMessages(const QString& failed, const QString& notes);
  // Waits until the window system has shown this dialog, so that the image
  // window opens beside it.
  void WaitUntilShown();
  // Opens `pages` as a job, with the lock of each of `folders`.
  void OpenJobPages(const std::vector<JobPage>& pages, const std::vector<std::string>& folders);
  // Ends the job: no more autosave, its locks released, plain titles.
  void EndJob();
  // Puts `news` in the title of a job's image window.
  void TellInTitle(const QString& news);
  // The steps of "OpenImageFile" after its file dialog: opens `path` as a
  // page (or finds it open) and shows the canvas.
  void OpenImage(const QString& path);
  // The steps of "OpenXML" after its file dialog.
  void LoadAnnotations(const QString& path);
  // Whether there is an image to load annotations onto; says so when not.
  bool HasImageForAnnotations();
  // Closes every page without saving, disables "OpenXML" and closes the
  // image window.
  void CloseImagesUnsaved();
  // Asks `question` when regions are not saved; true when they may go.
  bool MayDropUnsavedRegions(const QString& question);
  // Asks where the file of page `page` goes, offering its suggested file,
  // and writes it there, until it is written or the user lets it go: after
  // asking to drop its regions (`mayDrop`), or at once, leaving it unsaved
  // but open. True when it was written.
  bool SavePageAsked(int page, bool mayDrop);
  // Writes page `page` as `path` in `format`, after the question the core
  // asks for; false when it was not written: the user said no, or the write
  // failed and was reported (both set *chooseAnother).
  bool WritePage(int page, const QString& path, const Format& format, bool* chooseAnother);
  // On the screen, the box a type is being chosen for: between the pending
  // corner and the cursor, or the selected region's; empty when neither.
  QRect MarkedBoxOnScreen();

  // The keys of the page view and of snapping (see the README).
  // The reading order's keys: O shows it in
  // the page view, Shift+O orders the page by its columns, Ctrl+Home and
  // Ctrl+End put the selected region first and last. Whether it was one.
  bool OnReadingOrderKey(int key, Qt::KeyboardModifiers modifiers);
  bool OnViewKey(int key);
  // D: drafts the page the key means; Shift+D, in a job: every page
  // without regions (app/draft_keys.cpp). The drafted regions overlapping
  // none there come in as one undo step a page.
  void OnDraftKey(bool everyPage);
  // Escape while drafting: the drafts end, nothing of them is added. False
  // when none was under way.
  bool CancelDraft();
  void TakeDraft(const PageDrafter::Result& result);

  Ui::MainDialog ui_;
  // Each command key and what it does, in this dialog and the image window.
  std::vector<std::pair<QKeySequence, std::function<void()>>> commandKeys_;
  QIcon icon_;
  Document& document_;
  HighGuiImageWindow imageWindow_;
  TypeDialogChooser typeChooser_;
  // Asks before a retype drops the text lines a page-content file holds.
  PageRetypeQuestion retypeQuestion_;
  bool openingStartFiles_ = false;
  // What ShowStartMessages will show; a failure is a file that did not open.
  struct StartMessage {
    QMessageBox::Icon icon;
    QString text;
    bool failure;
  };
  std::vector<StartMessage> startMessages_;
  DialogFolders folders_;
  // The decoded pixels of the pages, for the views: pages hold only their
  // size. Before the marker, which reads from it, and gone after it.
  DecodedPageCache pixelCache_;
  RegionMarker marker_;
  QPoint wheelTurned_;  // the part of a notch turned so far, for fine wheels
  // The job open, if any: its locks, and its autosaver while it autosaves,
  // polled by the timer.
  bool job_ = false;
  std::vector<JobLock> jobLocks_;
  std::optional<Autosaver> autosaver_;
  QTimer autosaveTimer_;
  // The review of the job against a reference, if one is open; the marker
  // draws it.
  std::shared_ptr<ReviewSession> review_;
  // The drafts under way, and what they added so far.
  PageDrafter drafter_;
  int draftedRegions_ = 0, draftSkipped_ = 0, draftFailures_ = 0;
  std::uint64_t draftPagesRevision_ = 0;
};

}  // namespace veld

#endif  // VELD_APP_CVELD_DLG_H_
