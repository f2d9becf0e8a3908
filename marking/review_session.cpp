/*
 * Compares each page's regions with the reference's and keeps the disagreements in two lists per
 * page, open and seen. The public calls first bring these lists up to date through Refresh, which
 * does the work only when the document's revisions have moved. The place in the review is a page
 * and an ordinal in its open list. An answer either edits the document or records a key in seen_,
 * then marks the place as between two disagreements, so that the next move lands on the one that
 * has slid into the gap.
 */
#include "marking/review_session.h"

#include <algorithm>

#include <optional>
#include <utility>

#include "model/box_iou.h"
#include "scoring/scored_regions.h"
#include "views/canvas_view.h"
#include "views/page_view_picture.h"
#include "views/review_drawing.h"

namespace veld {

namespace {

// ReferenceOf returns this by reference, so it has to outlive the call.
const std::vector<Region> kNoRegions;

// Fractions are cut off, not rounded: 10.9 becomes 10.
cv::Rect RectOfBox(const Box& box) {
  return cv::Rect(cv::Point(int(box.x0), int(box.y0)), cv::Point(int(box.x1), int(box.y1)));
}

// Where a box of page `page`'s pixels falls in the picture.
cv::Rect BoxInPicture(const Box& box, const Document& document, int page, const PageView* view,
                      const CanvasPages& shown) {
  // A page view converts the box directly. On the canvas the box travels as a region of two corner
  // points, with the page counted from the first one shown.
  if (view != nullptr) return BoxInView(*view, RectOfBox(box));
  const Region corners("", kNoRegionId,
                       {cv::Point(int(box.x0), int(box.y0)), cv::Point(int(box.x1), int(box.y1))});
  const std::vector<cv::Point> onCanvas =
      RegionOnCanvas(corners, page - shown.first, shown.tiles, document.page(page).image.size());
  // Without both corners there is no box to draw, so the result is empty.
  if (onCanvas.size() != 2) return cv::Rect();
  return cv::Rect(onCanvas[0], onCanvas[1]);
}

}  // namespace

ReviewSession::ReviewSession(std::map<std::string, std::vector<Region>> reference,
                             ScoreOptions options)
    : reference_(std::move(reference)), options_(options) {}

// The result points into reference_, which edits of the document do not touch, so it stays valid
// while TakeReference changes the page.
const std::vector<Region>& ReviewSession::ReferenceOf(const Document& document, int page) const {
  const auto found = reference_.find(document.page(page).image.name);
  return found == reference_.end() ? kNoRegions : found->second;
}

// The page's region is known by its box because its position shifts when others are added or
// erased. Moving or resizing it gives another key, and the disagreement opens again. A missed
// region has no box on the page, so its four coordinates come from a default Box.
ReviewSession::SeenKey ReviewSession::KeyOf(const Document& document, int page,
                                            const Open& open) const {
  Box box;
  if (open.other >= 0) {
    box = BoxOfPoints(document.page(page).regions[open.other].regionPoints).value_or(Box());
  }
  return SeenKey(page, static_cast<int>(open.kind), open.reference, box.x0, box.y0, box.x1,
                 box.y1);
}

void ReviewSession::Refresh(const Document& document) {
  if (revision_ == document.revision() && pagesRevision_ == document.pagesRevision()) return;
  // page_ is an index, so it means nothing once the set of pages has changed. This must be tested
  // before pagesRevision_ is overwritten. Edits of regions alone keep the place, which can leave
  // ordinal_ past the end of a shortened list; Move and currentPage allow for that.
  if (pagesRevision_ != document.pagesRevision()) page_ = -1;
  revision_ = document.revision();
  pagesRevision_ = document.pagesRevision();
  pages_.assign(document.pageCount(), PageReview());
  for (int p = 0; p < document.pageCount(); ++p) {
    // A page the reference has no file for is not reviewed: the reference
    // says nothing of it, rather than that it must be empty.
    if (reference_.count(document.page(p).image.name) == 0) continue;
    ComparedPage compared;
    compared.name = document.page(p).image.name;
    compared.reference = ScoredRegionsOf(ReferenceOf(document, p), nullptr);
    compared.other = ScoredRegionsOf(document.page(p).regions, nullptr);
    for (const Disagreement& d : ScorePage(compared, options_).disagreements) {
      // ScorePage answers with indexes into the compared lists; position leads back to the
      // region's place in the page's or the reference's own list, which is what the rest of the
      // class uses.
      const Open open{d.kind, d.reference >= 0 ? compared.reference[d.reference].position : -1,
                      d.other >= 0 ? compared.other[d.other].position : -1};
      (seen_.count(KeyOf(document, p, open)) != 0 ? pages_[p].seen : pages_[p].open)
          .push_back(open);
    }
  }
}

ReviewSession::Tally ReviewSession::Count(const Document& document) {
  Refresh(document);
  Tally tally;
  for (const PageReview& page : pages_) {
    for (const Open& open : page.open) {
      ++(open.kind == Disagreement::Kind::kMissed  ? tally.missed
         : open.kind == Disagreement::Kind::kExtra ? tally.extra
                                                   : tally.retyped);
    }
    tally.seen += static_cast<int>(page.seen.size());
  }
  return tally;
}

// The open disagreements of all pages are treated as one row numbered from 0; the target is found
// in that row and then turned back into page and ordinal. With 2, 0 and 3 open on three pages, the
// last one is number 4; the next is 5 % 5 = 0, the first on page 0.
int ReviewSession::Move(const Document& document, Step step) {
  Refresh(document);
  long long total = 0;
  for (const PageReview& page : pages_) total += static_cast<long long>(page.open.size());
  if (total == 0) {
    page_ = -1;
    return -1;
  }
  long long target;
  // With no place yet, next starts at the first and previous at the last.
  if (page_ < 0) {
    target = step == Step::kNext ? 0 : total - 1;
  } else {
    long long at = 0;
    for (int p = 0; p < page_; ++p) at += static_cast<long long>(pages_[p].open.size());
    // The ordinal is capped at the list's length, as an edit may have shortened the list since the
    // last move.
    at += std::min<long long>(ordinal_, static_cast<long long>(pages_[page_].open.size()));
    // After an answer the answered entry has left the list, so the following one already has its
    // number. Answering number 1 of 0, 1, 2 leaves 0 and 1, and next goes to 1, not 2.
    target = step == Step::kPrevious ? at - 1 : between_ ? at : at + 1;
  }
  target = ((target % total) + total) % total;
  for (int p = 0; p < static_cast<int>(pages_.size()); ++p) {
    const long long here = static_cast<long long>(pages_[p].open.size());
    // Pages with nothing open are passed over, since target is never below 0. As target is less
    // than total, some page always takes it.
    if (target < here) {
      page_ = p;
      ordinal_ = static_cast<int>(target);
      between_ = false;
      return p;
    }
    target -= here;
  }
  return -1;
}

// The ordinal is checked against the present list, so a place that an edit has removed counts as
// none.
int ReviewSession::currentPage(const Document& document) {
  Refresh(document);
  if (page_ < 0 || between_ || ordinal_ >= static_cast<int>(pages_[page_].open.size())) return -1;
  return page_;
}

// The place the review is at wins over the page shown. The outputs are set only on true, and the
// review itself is not moved here.
bool ReviewSession::Target(const Document& document, int shownPage, int* page, int* ordinal) {
  if (currentPage(document) >= 0) {
    *page = page_;
    *ordinal = ordinal_;
    return true;
  }
  if (shownPage < 0 || shownPage >= static_cast<int>(pages_.size()) ||
      pages_[shownPage].open.empty()) {
    return false;
  }
  *page = shownPage;
  *ordinal = 0;
  return true;
}

std::string ReviewSession::Described(const Document& document, int page, const Open& open) const {
  const std::string kind = DisagreementKindName(open.kind);
  switch (open.kind) {
    case Disagreement::Kind::kMissed:
      return kind + ": " + ReferenceOf(document, page)[open.reference].regionType;
    case Disagreement::Kind::kExtra:
      return kind + ": " + document.page(page).regions[open.other].regionType;
    case Disagreement::Kind::kRetyped:
      return kind + ": " + ReferenceOf(document, page)[open.reference].regionType + " in the reference";
  }
  return kind;
}

bool ReviewSession::TakeReference(Document& document, int shownPage) {
  int page = -1, ordinal = -1;
  if (!Target(document, shownPage, &page, &ordinal)) return false;
  const Open open = pages_[page].open[ordinal];
  const std::vector<Region>& reference = ReferenceOf(document, page);
  switch (open.kind) {
    case Disagreement::Kind::kMissed: {
      const Region& taken = reference[open.reference];
      // The reference's id is not taken over; the region goes in with an empty one.
      document.AddRegion(page, Region(taken.regionType, "", taken.regionPoints));
      break;
    }
    case Disagreement::Kind::kExtra: document.EraseRegion(page, open.other); break;
    case Disagreement::Kind::kRetyped: {
      const Region& taken = reference[open.reference];
      document.ChangeRegion(page, open.other, Region(taken.regionType, "", taken.regionPoints));
      break;
    }
  }
  // The place moves to the answered disagreement even when it came from the shown page, so the
  // next move goes on from there.
  page_ = page;
  ordinal_ = ordinal;
  between_ = true;
  return true;
}

bool ReviewSession::KeepOther(const Document& document, int shownPage) {
  int page = -1, ordinal = -1;
  if (!Target(document, shownPage, &page, &ordinal)) return false;
  // The key is all that is stored; the entry moves from open to seen at the next Refresh.
  seen_.insert(KeyOf(document, page, pages_[page].open[ordinal]));
  // Keeping changes nothing in the document, so its revision stays the same. The cached one is
  // reset to force Refresh to sort the lists again.
  revision_ = ~std::uint64_t{0};
  page_ = page;
  ordinal_ = ordinal;
  between_ = true;
  return true;
}

void ReviewSession::DrawOver(cv::Mat& picture, const Document& document, const PageView* view,
                             const CanvasPages& shown) {
  Refresh(document);
  const int current = currentPage(document);
  std::vector<ReviewMark> marks;
  // Regions without a bounding box get no mark, and labels are kept only in a page view.
  const auto mark = [&](int page, const std::vector<cv::Point>& points, ReviewMarkKind kind,
                        bool isCurrent, std::string label) {
    const std::optional<Box> box = BoxOfPoints(points);
    if (box) {
      marks.push_back({BoxInPicture(*box, document, page, view, shown), kind, isCurrent,
                       view != nullptr ? std::move(label) : std::string()});
    }
  };
  const int first = view != nullptr ? view->page() : shown.first;
  // The last page is inclusive, and on the canvas it is capped at the document's end, as a full
  // set of tiles may reach beyond it.
  const int last = view != nullptr ? view->page()
                                   : std::min(shown.first + shown.count, document.pageCount()) - 1;
  for (int p = first; p <= last; ++p) {
    const std::vector<Region>& reference = ReferenceOf(document, p);
    const std::vector<Region>& regions = document.page(p).regions;
    for (const Region& region : reference) {
      mark(p, region.regionPoints, ReviewMarkKind::kReference, false, "");
    }
    // A missed region exists only in the reference, so its points come from there. Extra and
    // retyped ones are marked where the page has them.
    const auto pointsOf = [&](const Open& open) -> const std::vector<cv::Point>& {
      return open.kind == Disagreement::Kind::kMissed ? reference[open.reference].regionPoints
                                                      : regions[open.other].regionPoints;
    };
    for (const Open& open : pages_[p].seen) {
      mark(p, pointsOf(open), ReviewMarkKind::kSeen, false, "");
    }
    for (int i = 0; i < static_cast<int>(pages_[p].open.size()); ++i) {
      const Open& open = pages_[p].open[i];
      const ReviewMarkKind kind = open.kind == Disagreement::Kind::kMissed ? ReviewMarkKind::kMissed
                                  : open.kind == Disagreement::Kind::kExtra
                                      ? ReviewMarkKind::kExtra
                                      : ReviewMarkKind::kRetyped;
      mark(p, pointsOf(open), kind, p == current && i == ordinal_, Described(document, p, open));
    }
  }
  DrawReviewMarks(picture, marks);
}

// Open disagreements are numbered across the pages, and seen ones are not counted. With 2, 0 and 3
// open, the first on the third page reads "3 of 5".
std::string ReviewSession::TitlePart(const Document& document) {
  const Tally tally = Count(document);
  std::string at;
  if (const int page = currentPage(document); page >= 0) {
    int before = 0;
    for (int p = 0; p < page; ++p) before += static_cast<int>(pages_[p].open.size());
    at = " " + std::to_string(before + ordinal_ + 1) + " of " +
         std::to_string(tally.missed + tally.extra + tally.retyped) + ", " +
         Described(document, page, pages_[page].open[ordinal_]);
  }
  const auto part = [](int count, const char* what, ReviewMarkKind kind) {
    return std::to_string(count) + " " + what + " (" + ReviewColourName(kind) + ")";
  };
  return "review" + at + ": " + part(tally.missed, "missed", ReviewMarkKind::kMissed) + ", " +
         part(tally.extra, "extra", ReviewMarkKind::kExtra) + ", " +
         part(tally.retyped, "retyped", ReviewMarkKind::kRetyped) + ", " +
         part(tally.seen, "seen", ReviewMarkKind::kSeen) + ", reference " +
         ReviewColourName(ReviewMarkKind::kReference) +
         " - ] next, [ previous, Ctrl+Enter take, Ctrl+Backspace keep";
}

}  // namespace veld
