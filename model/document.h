// The document: the pages of the work, each with its image, its regions in
// that image's own pixels, where they came from and whether they changed
// since they were last saved. It is the one owner of regions: views draw what
// it holds, the marker and the commands change it through its edits, and
// every edit is a step that Undo takes back.
#ifndef VELD_MODEL_DOCUMENT_H_
#define VELD_MODEL_DOCUMENT_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "model/reading_order.h"
#include "model/records.h"

namespace veld {

// A page's image as it was opened. A page opened from its file holds no
// pixels: only their size, and the views take the pixels from the
// decoded-page cache at the scale they show them (GetPagePixels). A page
// made in memory (a test's, a fuzzer's) holds its pixels itself.
struct PageImage {
  std::string path;  // absolute narrow path it was read from
  std::string name;  // its file name (FileNameOfPath), written into files
  // 8-bit BGR at full resolution for a page made in memory; empty for a
  // page whose pixels are read from its file. Never written into.
  cv::Mat pixels;
  // The whole image's size, which regions are in; used when `pixels` is empty.
  cv::Size wholeSize = cv::Size();

  cv::Size size() const { return pixels.empty() ? wholeSize : pixels.size(); }
};

// The annotation file a page's regions were read from or last saved to: a
// save in place goes there, in that format. Empty while there is none.
struct AnnotationFile {
  std::string path;    // as the user chose it (absolute, narrow)
  std::string format;  // the id of its row in the formats table
  // std::hash of the file's bytes as the page last read them from it or
  // wrote them there; empty when not known. A save tells by it whether
  // another program changed the file since (OverwritesChangedSource).
  std::optional<std::size_t> bytesHash = std::nullopt;

  bool empty() const { return path.empty(); }
};

struct Page {
  PageImage image;
  // In the image's own pixels; the id of each is its position ("0", ...).
  std::vector<Region> regions;
  // The order the regions are read in, by their positions; empty while the
  // page has none of its own (the regions' order is then the order). Kept
  // by every edit: a new region goes at the end of its top level, a deleted
  // one leaves it with the groups it leaves empty.
  ReadingOrder order;
  AnnotationFile file;
  // The canonical paths of the annotation files whose regions were loaded
  // onto this page: a file is put on its page once.
  std::vector<std::string> loadedFiles;
  // The page's file is there but could not be read when the page was opened
  // (damaged, unreadable, of another kind or of another image): what it
  // holds is not on the page, so no save may replace it without asking.
  // Set by SetPageFile; a save (MarkSaved) clears it.
  bool fileNotRead = false;
};

class Document {
 public:
  Document() = default;

  int pageCount() const { return static_cast<int>(pages_.size()); }
  bool empty() const { return pages_.empty(); }
  // `index` must be a page: 0 <= index < pageCount().
  const Page& page(int index) const { return pages_[index]; }
  const std::vector<Page>& pages() const { return pages_; }
  // The page whose image was read from `path` (compared by canonical path,
  // so two spellings of one file are one page); -1 when none.
  int FindPage(const std::string& path) const;
  // The first page whose image is called `name`; -1 when none.
  int FindPageNamed(const std::string& name) const;
  // How many regions all pages hold.
  std::size_t regionCount() const;
  // Grows with every change to the pages or their regions (also by undo), so
  // that a view can tell whether what it drew is still current.
  std::uint64_t revision() const { return revision_; }
  // Grows when a page is added or all are closed: a tiling of the pages is
  // current while it stays the same.
  std::uint64_t pagesRevision() const { return pagesRevision_; }

  // Appends a page without regions, saved; returns its index. Not an undo
  // step: the regions' history goes on over the new tiling.
  int AddPage(PageImage image);
  // Closes every page, dropping their regions and the history.
  void Clear();

  // The edits. Each is one undo step, and does nothing for a page or a
  // position that holds no region (and for a change that changes nothing).
  // `region`'s points are in the page's pixels; its id is set to its
  // position.
  void AddRegion(int page, Region region);
  // Appends `regions` (in the page's pixels: a paste's, a draft's) to the
  // page's, as one step; nothing for none. They are unsaved, as marked ones
  // are.
  void AddRegions(int page, std::vector<Region> regions);
  // Puts `region` in place of the one at `position`, which keeps its place,
  // its id and where in a page-content file it was read from.
  void ChangeRegion(int page, int position, Region region);
  // The same for several regions of one page at once (a selection of
  // several moved together), as one step: `regions[i]` goes in place of the
  // one at `positions[i]`. Nothing when a position holds no region, is
  // named twice, the two lists differ in length, or nothing changes.
  void ChangeRegions(int page, const std::vector<int>& positions, std::vector<Region> regions);
  // A new type only: the points stay as they are.
  void RetypeRegion(int page, int position, std::string type);
  // Removes the region; those behind it move up and get their new ids.
  void EraseRegion(int page, int position);
  // Removes the regions at `positions` of one page as one step, as
  // EraseRegion removes one. Nothing when a position holds no region or is
  // named twice, or for none.
  void EraseRegions(int page, std::vector<int> positions);
  // Moves the region at `position` of `page` to the end of page `toPage`
  // as `region` (a box marked anew on another page), as one step.
  void MoveRegion(int page, int position, int toPage, Region region);
  // Gives the page the reading order `order` (of its regions' positions),
  // as one step; nothing when it is the order it has.
  void SetReadingOrder(int page, ReadingOrder order);
  // The positions of the page's regions in reading order (see
  // RegionsInReadingOrder); empty for a page that is none.
  std::vector<int> RegionsInOrder(int page) const;

  // Appends `regions` (an annotation file's, in the page's pixels) to the
  // page's, as one step, with `order` the file's reading order of them. `canonicalPath` joins the page's loadedFiles and
  // `file` becomes the page's file when it has none. A page that had no
  // regions has nothing unsaved after it: the file holds them all.
  void LoadRegions(int page, std::vector<Region> regions, AnnotationFile file,
                   const std::string& canonicalPath, const ReadingOrder& order = {});

  // Makes `file` the page's file, the one a save in place writes, without
  // marking anything saved: a job names each page's file beside its image
  // before anything is written there. `notRead` marks a file that is there
  // but could not be read (Page::fileNotRead). Not an undo step.
  void SetPageFile(int page, AnnotationFile file, bool notRead = false);

  // Takes back the last edit, or makes again the last one taken back. False,
  // changing nothing, when there is none.
  bool Undo();
  bool Redo();
  bool CanUndo() const { return done_ > 0; }
  bool CanRedo() const { return done_ < steps_.size(); }
  std::size_t UndoableSteps() const { return done_; }

  // Whether the page's regions differ from what was last saved or loaded.
  bool changed(int page) const;
  // Whether any page has changed.
  bool anyChanged() const;
  // The page's regions as they are now are saved in `file`, which becomes
  // its file; it was read, whatever fileNotRead said.
  void MarkSaved(int page, AnnotationFile file);
  // The same for a save of the page's regions as they were when their
  // contentFingerprint was `savedContent`: a save written while the user
  // went on leaves the page changed if it changed since.
  void MarkSaved(int page, AnnotationFile file, std::uint64_t savedContent);
  // A fingerprint of what the page holds now (its regions and their
  // sources), equal for equal contents; for MarkSaved.
  std::uint64_t contentFingerprint(int page) const { return Fingerprint(page); }

 private:
  struct Step {
    enum class Kind { kAdd, kChange, kErase, kLoad, kMove, kAddMany, kOrder, kChangeMany, kEraseMany };
    Kind kind = Kind::kAdd;
    int page = 0;
    int position = 0;
    int toPage = 0;                 // a move's page and place there
    int toPosition = 0;
    Region region;                  // what the step added, replaced or removed
    std::vector<Region> regions;    // a load's regions before or after, swapped;
                                    // the regions of an AddRegions not on the page;
                                    // those a ChangeRegions swaps, or an EraseRegions
                                    // took, in the order of `positions`
    std::vector<int> positions;     // ChangeRegions' and EraseRegions' (ascending)
    AnnotationFile file;            // a load's page file, swapped
    std::vector<std::string> loadedFiles;  // a load's loaded files, swapped
    std::uint64_t savedBefore = 0, savedAfter = 0;  // a load's saved state
    std::uint64_t saves = 0;        // the page's saves when the load was made
    // The reading orders of `page` and `toPage` the step swaps with theirs
    // (the other one than the page has now); empty when they stay.
    ReadingOrder order, toOrder;
    bool ordersChange = false;
  };

  bool Fits(int page, int position) const;
  // Whether every position of `positions` holds a region of `page`, once.
  bool FitsAll(int page, const std::vector<int>& positions) const;
  // `region` made to stand in place of `old`: it keeps old's id and place
  // in a page-content file, so that a save there moves that element
  // instead of adding another.
  static void KeepPlaceOf(const Region& old, Region* region);
  // Changes the reading order of the step's page with `change`, keeping the
  // order before in the step; nothing for a page without an order of its own.
  void ChangeOrder(Step* step, const std::function<void(ReadingOrder*)>& change);
  void Record(Step step);
  void Apply(Step& step, bool forward);
  void Changed() { ++revision_; }
  // What page `page` holds now, as a fingerprint; worked out once per
  // revision, as the title asks for it at every redraw.
  std::uint64_t Fingerprint(int page) const;
  std::uint64_t WorkOutFingerprint(int page) const;

  std::vector<Page> pages_;
  // What each page held when it was last saved or loaded, as a fingerprint.
  std::vector<std::uint64_t> saved_;
  // How often each page was saved: a load taken back after a save leaves
  // the saved state to that save.
  std::vector<std::uint64_t> saves_;
  std::vector<Step> steps_;
  std::size_t done_ = 0;  // steps_[0, done_) are made; the rest taken back
  std::uint64_t revision_ = 0;
  std::uint64_t pagesRevision_ = 0;
  mutable std::vector<std::uint64_t> fingerprints_;
  mutable std::uint64_t fingerprintsRevision_ = ~std::uint64_t{0};
};

}  // namespace veld

#endif  // VELD_MODEL_DOCUMENT_H_
