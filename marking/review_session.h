// A review of a job's pages against a reference: where the page's regions
// and the reference's disagree (missed, extra, retyped), a way through those
// places across the pages, and the two answers to each: take the
// reference's region, or keep the page's as it is. The page's regions change
// only through the document's edits, each answer one undo step.
#ifndef VELD_MARKING_REVIEW_SESSION_H_
#define VELD_MARKING_REVIEW_SESSION_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "marking/picture_overlay.h"
#include "model/document.h"
#include "model/records.h"
#include "scoring/agreement.h"

namespace veld {

class ReviewSession : public PictureOverlay {
 public:
  // `reference`: the reference's regions (image pixels) by image name; a
  // page whose name it lacks is not reviewed (it has no disagreements).
  // `options` as for ScorePage (within types unless ignoreType).
  explicit ReviewSession(std::map<std::string, std::vector<Region>> reference,
                         ScoreOptions options = ScoreOptions());

  // The disagreements still open (not kept as seen), by kind, and those
  // kept as seen, over all pages.
  struct Tally {
    int missed = 0, extra = 0, retyped = 0, seen = 0;
  };
  Tally Count(const Document& document);

  // Moves to the next (or previous) open disagreement across the pages in
  // order, after the last the first; returns its page, -1 when none is open.
  enum class Step { kNext, kPrevious };
  int Move(const Document& document, Step step);
  // The page of the disagreement the review is at; -1 when it is at none
  // (before the first move, or after an answer).
  int currentPage(const Document& document);

  // Ctrl+Enter: the disagreement the review is at, or else the first open
  // one on page `shownPage` (-1: none), answered by the reference: a missed
  // region is added as the reference has it, an extra one removed, a
  // retyped one replaced by the reference's (type and points, keeping its
  // place in the page's file). One undo step. False when there is none.
  bool TakeReference(Document& document, int shownPage);
  // Ctrl+Backspace: the same disagreement kept as the page has it and marked
  // seen; no region changes. False when there is none.
  bool KeepOther(const Document& document, int shownPage);

  void DrawOver(cv::Mat& picture, const Document& document, const PageView* view,
                const CanvasPages& shown) override;
  // "review 2 of 3, extra: image: 1 missed (orange), 1 extra (magenta), 1
  // retyped (cyan), 1 seen (grey), reference dashed green - ] next, [
  // previous, Ctrl+Enter take, Ctrl+Backspace keep"; the part "2 of 3, ..."
  // only while the review is at a disagreement.
  std::string TitlePart(const Document& document) override;

 private:
  // One disagreement as the page now has it: its kind, the reference's and
  // the page's region (positions in their lists; -1 for none).
  struct Open {
    Disagreement::Kind kind;
    int reference = -1;
    int other = -1;
  };
  // A disagreement kept as seen stays so across edits of the page: it is
  // known by its page, kind, reference region and the page region's box.
  using SeenKey = std::tuple<int, int, int, double, double, double, double>;
  struct PageReview {
    std::vector<Open> open;    // in ScorePage's order
    std::vector<Open> seen;
  };

  void Refresh(const Document& document);
  const std::vector<Region>& ReferenceOf(const Document& document, int page) const;
  SeenKey KeyOf(const Document& document, int page, const Open& open) const;
  // "missed: table", "extra: image", "retyped: title in the reference".
  std::string Described(const Document& document, int page, const Open& open) const;
  // The disagreement an answer is for; false for none.
  bool Target(const Document& document, int shownPage, int* page, int* ordinal);

  std::map<std::string, std::vector<Region>> reference_;
  ScoreOptions options_;
  std::vector<PageReview> pages_;
  std::uint64_t revision_ = ~std::uint64_t{0};
  std::uint64_t pagesRevision_ = ~std::uint64_t{0};
  std::set<SeenKey> seen_;
  // Where the review is: an open disagreement of a page by its ordinal, or,
  // after an answer, the place between two (`between`: the next one is
  // `ordinal` itself).
  int page_ = -1;
  int ordinal_ = -1;
  bool between_ = false;
};

}  // namespace veld

#endif  // VELD_MARKING_REVIEW_SESSION_H_
