/*
 * Edits the regions of pages and keeps a linear history whose steps trade contents with the pages.
 * An edit checks its arguments, fills a Step and hands it to Record. Some edits change the page
 * directly, others put the result in the step and let Apply swap it in. Undo and Redo run Apply on
 * the step beside done_, so a step must be applied forward and backward in turn. pages_, saved_
 * and saves_ run parallel by page index. A change to a page must end in Changed, because the
 * fingerprints that changed compares with saved_ are cached per revision_.
 */
#include "model/document.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "model/file_name.h"
#include "model/region_ids.h"

namespace veld {

namespace {

// The bytes are taken by shifting, lowest first, so the result does not depend on the machine's
// byte order. A zero byte counts too, because the multiplication still alters the hash.
void Mix(std::uint64_t* hash, std::uint64_t value) {
  // FNV-1a, eight bytes at a time.
  for (int byte = 0; byte < 8; ++byte) {
    *hash ^= (value >> (8 * byte)) & 0xFF;
    *hash *= 1099511628211ULL;
  }
}

}  // namespace

int Document::FindPage(const std::string& path) const {
  const std::string canonical = CanonicalFilePath(path);
  for (int i = 0; i < pageCount(); ++i) {
    const std::string& held = pages_[i].image.path;
    if (held == path) return i;
    // The plain comparison comes first and spares canonicalizing equal spellings. An empty
    // canonical path matches nothing here, or two paths that both give an empty one would pass for
    // the same page.
    if (!canonical.empty() && CanonicalFilePath(held) == canonical) return i;
  }
  return -1;
}

int Document::FindPageNamed(const std::string& name) const {
  for (int i = 0; i < pageCount(); ++i) {
    if (pages_[i].image.name == name) return i;
  }
  return -1;
}

std::size_t Document::regionCount() const {
  std::size_t count = 0;
  for (const Page& page : pages_) count += page.regions.size();
  return count;
}

int Document::AddPage(PageImage image) {
  Page page;
  page.image = std::move(image);
  pages_.push_back(std::move(page));
  // The page must already be in pages_ to be hashed. WorkOutFingerprint is called directly because
  // the cached fingerprints do not cover this page until Changed moves the revision on.
  saved_.push_back(WorkOutFingerprint(pageCount() - 1));
  saves_.push_back(0);
  ++pagesRevision_;
  Changed();
  return pageCount() - 1;
}

void Document::Clear() {
  pages_.clear();
  saved_.clear();
  saves_.clear();
  // The steps name pages by index, so they cannot outlive the pages. AddPage may keep them, as
  // appending leaves the earlier indexes as they were.
  steps_.clear();
  done_ = 0;
  ++pagesRevision_;
  Changed();
}

// The page is checked before pages_ is indexed, and the sign of the position before the cast,
// which would turn -1 into a huge number.
bool Document::Fits(int page, int position) const {
  return page >= 0 && page < pageCount() && position >= 0 &&
         static_cast<std::size_t>(position) < pages_[page].regions.size();
}

void Document::AddRegion(int page, Region region) {
  if (page < 0 || page >= pageCount()) return;
  auto& regions = pages_[page].regions;
  Step step;
  step.kind = Step::Kind::kAdd;
  step.page = page;
  // The size before the push is both the new position and the new id: on a page with 3 regions the
  // new one gets position 3 and id "3".
  step.position = static_cast<int>(regions.size());
  region.regionID = std::to_string(regions.size());
  regions.push_back(std::move(region));
  // The region itself is not kept in the step while it is on the page. Undo moves it out of the
  // page into step.region, and Redo moves it back.
  ChangeOrder(&step, [&](ReadingOrder* order) { AppendToReadingOrder(order, step.position); });
  Record(std::move(step));
}

void Document::AddRegions(int page, std::vector<Region> regions) {
  if (page < 0 || page >= pageCount() || regions.empty()) return;
  Step step;
  step.kind = Step::Kind::kAddMany;
  step.page = page;
  step.position = static_cast<int>(pages_[page].regions.size());
  step.regions = std::move(regions);
  // The order after the adding waits in the step, which Apply swaps in: the
  // new regions end its top level.
  if (!pages_[page].order.empty()) {
    step.ordersChange = true;
    step.order = pages_[page].order;
    for (int at = 0; at < static_cast<int>(step.regions.size()); ++at) {
      // With 4 regions on the page and 2 new ones, positions 4 and 5 are appended, the places
      // Apply is about to give them.
      AppendToReadingOrder(&step.order, step.position + at);
    }
  }
  Apply(step, true);
  Record(std::move(step));
}

void Document::ChangeRegion(int page, int position, Region region) {
  if (!Fits(page, position)) return;
  Region& old = pages_[page].regions[position];
  // Only the type and the points decide whether this is a change. A region that differs in its id
  // or pageSource alone makes no step, and those two are overwritten by KeepPlaceOf anyway.
  if (old.regionType == region.regionType && old.regionPoints == region.regionPoints) return;
  KeepPlaceOf(old, &region);
  Step step;
  step.kind = Step::Kind::kChange;
  step.page = page;
  step.position = position;
  // The page gets the new region and the step the old one, which is the state Apply's swap for
  // kChange expects: Undo swaps them back, Redo swaps them again.
  step.region = std::exchange(old, std::move(region));
  Record(std::move(step));
}

void Document::KeepPlaceOf(const Region& old, Region* region) {
  region->pageSource = old.pageSource;
  region->regionID = old.regionID;
}

// Sorting brings duplicates side by side: {4, 1, 4} becomes {1, 4, 4} and is refused. It is done
// on a copy because ChangeRegions pairs positions[i] with regions[i] in the caller's order. An
// empty list passes for an existing page, so callers test for that themselves.
bool Document::FitsAll(int page, const std::vector<int>& positions) const {
  if (page < 0 || page >= pageCount()) return false;
  std::vector<int> sorted = positions;
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return false;
  return std::all_of(sorted.begin(), sorted.end(), [&](int at) { return Fits(page, at); });
}

void Document::ChangeRegions(int page, const std::vector<int>& positions,
                             std::vector<Region> regions) {
  // A position named twice would break undo. Apply swaps in the same order both ways, so with {2,
  // 2} the second swap would take the region the first had just put there, and going back would
  // not restore the original.
  if (positions.empty() || positions.size() != regions.size() || !FitsAll(page, positions)) return;
  auto& onPage = pages_[page].regions;
  bool changes = false;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const Region& old = onPage[positions[i]];
    changes = changes || old.regionType != regions[i].regionType ||
              old.regionPoints != regions[i].regionPoints;
    // This runs for all the regions, also those that do not differ, since the whole list is
    // swapped in once one of them changes.
    KeepPlaceOf(old, &regions[i]);
  }
  if (!changes) return;
  Step step;
  step.kind = Step::Kind::kChangeMany;
  step.page = page;
  step.positions = positions;
  step.regions = std::move(regions);
  Apply(step, true);
  Record(std::move(step));
}

void Document::RetypeRegion(int page, int position, std::string type) {
  if (!Fits(page, position) || pages_[page].regions[position].regionType == type) return;
  Region& region = pages_[page].regions[position];
  Step step;
  step.kind = Step::Kind::kChange;
  step.page = page;
  step.position = position;
  // The whole old region is copied into the step, so the edit can be undone by the same swap as
  // ChangeRegion. Only the type is altered on the page, which leaves points, id and pageSource in
  // place.
  step.region = region;
  region.regionType = std::move(type);
  Record(std::move(step));
}

void Document::EraseRegion(int page, int position) {
  if (!Fits(page, position)) return;
  auto& regions = pages_[page].regions;
  Step step;
  step.kind = Step::Kind::kErase;
  step.page = page;
  step.position = position;
  step.region = std::move(regions[position]);
  regions.erase(regions.begin() + position);
  // The regions behind the gap have moved up by one, so their ids are renumbered from there.
  // Regions before it keep theirs.
  NumberRegionsFrom(regions, position);
  ChangeOrder(&step, [position](ReadingOrder* order) { RemoveFromReadingOrder(order, position); });
  Record(std::move(step));
}

void Document::EraseRegions(int page, std::vector<int> positions) {
  if (positions.empty() || !FitsAll(page, positions)) return;
  // Apply relies on ascending positions: it erases from the back, inserts from the front and
  // renumbers from the first one.
  std::sort(positions.begin(), positions.end());
  Step step;
  step.kind = Step::Kind::kEraseMany;
  step.page = page;
  step.positions = std::move(positions);
  // The order after the erasing waits in the step, which Apply swaps in;
  // from the back, so that each position removed still names its region.
  if (!pages_[page].order.empty()) {
    step.ordersChange = true;
    step.order = pages_[page].order;
    for (auto at = step.positions.rbegin(); at != step.positions.rend(); ++at) {
      RemoveFromReadingOrder(&step.order, *at);
    }
  }
  Apply(step, true);
  Record(std::move(step));
}

void Document::SetReadingOrder(int page, ReadingOrder order) {
  if (page < 0 || page >= pageCount() || pages_[page].order == order) return;
  Step step;
  step.kind = Step::Kind::kOrder;
  step.page = page;
  step.ordersChange = true;
  // The page takes the new order and the step keeps the old one. For kOrder, Apply does nothing
  // but the order swap at its end, which is why ordersChange must be set.
  step.order = std::exchange(pages_[page].order, std::move(order));
  Record(std::move(step));
}

std::vector<int> Document::RegionsInOrder(int page) const {
  if (page < 0 || page >= pageCount()) return {};
  return RegionsInReadingOrder(pages_[page].order, pages_[page].regions.size());
}

// Copies the order into the step and then edits the page's own in place, so step->page must be set
// before the call. When the order is empty ordersChange stays false and Apply leaves the order
// alone. An order set later is a later step, undone before this one.
void Document::ChangeOrder(Step* step, const std::function<void(ReadingOrder*)>& change) {
  ReadingOrder& order = pages_[step->page].order;
  if (order.empty()) return;
  step->ordersChange = true;
  step->order = order;
  change(&order);
}

void Document::MoveRegion(int page, int position, int toPage, Region region) {
  if (!Fits(page, position) || toPage < 0 || toPage >= pageCount()) return;
  // A move within one page must not reach kMove: taking the region out would shift the positions
  // behind it, and Apply would swap the same page's order twice.
  if (toPage == page) {
    ChangeRegion(page, position, std::move(region));
    return;
  }
  Step step;
  step.kind = Step::Kind::kMove;
  step.page = page;
  step.position = position;
  step.toPage = toPage;
  // The place on the other page is fixed now as its end. Undo and Redo use this stored position,
  // which holds because steps are taken back and remade strictly in order.
  step.toPosition = static_cast<int>(pages_[toPage].regions.size());
  step.region = std::move(region);
  // The orders after the move wait in the step, which Apply swaps in.
  step.ordersChange = true;
  step.order = pages_[page].order;
  RemoveFromReadingOrder(&step.order, position);
  step.toOrder = pages_[toPage].order;
  AppendToReadingOrder(&step.toOrder, step.toPosition);
  Apply(step, true);
  Record(std::move(step));
}

void Document::LoadRegions(int page, std::vector<Region> regions, AnnotationFile file,
                           const std::string& canonicalPath, const ReadingOrder& order) {
  if (page < 0 || page >= pageCount()) return;
  Page& target = pages_[page];
  // Asked before anything on the page changes, because afterwards the fingerprint could already
  // include the loaded regions.
  const bool wasSaved = !changed(page);
  Step step;
  step.kind = Step::Kind::kLoad;
  step.page = page;
  step.savedBefore = saved_[page];
  step.saves = saves_[page];
  // A load keeps a full copy of the regions from before, and Apply swaps whole lists. A file
  // without regions still makes a step, since it can change the page's file and loadedFiles.
  step.regions = target.regions;
  step.file = target.file;
  step.loadedFiles = target.loadedFiles;
  const std::size_t from = target.regions.size();
  step.ordersChange = true;
  step.order = target.order;
  target.order = MergedReadingOrder(target.order, static_cast<int>(from), order,
                                    static_cast<int>(regions.size()));
  target.regions.insert(target.regions.end(), std::make_move_iterator(regions.begin()),
                        std::make_move_iterator(regions.end()));
  NumberRegionsFrom(target.regions, from);
  if (target.file.empty()) target.file = std::move(file);
  if (!canonicalPath.empty()) target.loadedFiles.push_back(canonicalPath);
  // What a file holds is saved, when the page holds nothing else: the
  // regions it had before are in another file, or in none.
  if (wasSaved && from == 0) saved_[page] = WorkOutFingerprint(page);
  step.savedAfter = saved_[page];
  Record(std::move(step));
}

void Document::SetPageFile(int page, AnnotationFile file, bool notRead) {
  if (page < 0 || page >= pageCount()) return;
  pages_[page].file = std::move(file);
  pages_[page].fileNotRead = notRead;
  // The file is not part of the fingerprint, so this leaves the answer of changed as it was, while
  // the new revision tells views to look again.
  Changed();
}

bool Document::Undo() {
  if (!CanUndo()) return false;
  // done_ is both the number of steps made and the index of the next one to redo. With 5 steps and
  // done_ at 5, Undo applies steps_[4] backward and leaves done_ at 4, and Redo then applies
  // steps_[4] forward.
  Apply(steps_[done_ - 1], false);
  --done_;
  return true;
}

bool Document::Redo() {
  if (!CanRedo()) return false;
  Apply(steps_[done_], true);
  ++done_;
  return true;
}

// Only files the step away: the edit must already be on the page, or it would be missing until an
// undo and redo. With 5 steps of which 2 are taken back, done_ is 3, so the last two go and the
// new step makes 4.
void Document::Record(Step step) {
  steps_.resize(done_);  // a new edit drops the steps taken back
  steps_.push_back(std::move(step));
  done_ = steps_.size();
  Changed();
}

// Changes the step as well as the page: what leaves the page is kept in the step for the opposite
// call. Running a step twice in the same direction would put moved-out or wrong regions on the
// page. It does not touch done_, which Undo and Redo move themselves.
void Document::Apply(Step& step, bool forward) {
  Page& page = pages_[step.page];
  auto& regions = page.regions;
  // Adding forward is erasing backward, and the other way round.
  const bool inserts = (step.kind == Step::Kind::kAdd) == forward;
  switch (step.kind) {
    case Step::Kind::kAdd:
    case Step::Kind::kErase: {
      const auto at = regions.begin() + step.position;
      if (inserts) {
        regions.insert(at, std::move(step.region));
      } else {
        step.region = std::move(*at);
        regions.erase(at);
      }
      NumberRegionsFrom(regions, step.position);
      break;
    }
    case Step::Kind::kChange:
      std::swap(regions[step.position], step.region);
      break;
    case Step::Kind::kMove: {
      // The region not in the document waits in the step: forward it goes
      // onto the other page and the old one waits, backward the other way.
      auto& to = pages_[step.toPage].regions;
      const auto swapAcross = [&step](std::vector<Region>& from, int fromAt,
                                      std::vector<Region>& into, int intoAt) {
        // The outgoing region is held in a local because step.region still holds the incoming one,
        // which has to be placed before the step can take the other.
        Region out = std::move(from[fromAt]);
        from.erase(from.begin() + fromAt);
        NumberRegionsFrom(from, fromAt);
        into.insert(into.begin() + intoAt, std::move(step.region));
        NumberRegionsFrom(into, intoAt);
        step.region = std::move(out);
      };
      if (forward) {
        swapAcross(regions, step.position, to, step.toPosition);
      } else {
        swapAcross(to, step.toPosition, regions, step.position);
      }
      break;
    }
    case Step::Kind::kAddMany:
      // The regions not on the page wait in the step.
      if (forward) {
        regions.insert(regions.end(), std::make_move_iterator(step.regions.begin()),
                       std::make_move_iterator(step.regions.end()));
        step.regions.clear();
        NumberRegionsFrom(regions, step.position);
      } else {
        // Everything from step.position on belongs to this step, since later edits have been
        // undone by the time it is taken back.
        step.regions.assign(std::make_move_iterator(regions.begin() + step.position),
                            std::make_move_iterator(regions.end()));
        regions.erase(regions.begin() + step.position, regions.end());
      }
      break;
    case Step::Kind::kChangeMany:
      for (std::size_t i = 0; i < step.positions.size(); ++i) {
        std::swap(regions[step.positions[i]], step.regions[i]);
      }
      break;
    case Step::Kind::kEraseMany:
      // The regions not on the page wait in the step, in ascending order.
      if (forward) {
        step.regions.assign(step.positions.size(), Region());
        // Going from the back keeps the lower positions valid. From A B C D E with positions {1,
        // 3}, D leaves first, then B, and the step holds {B, D}.
        for (std::size_t i = step.positions.size(); i-- > 0;) {
          step.regions[i] = std::move(regions[step.positions[i]]);
          regions.erase(regions.begin() + step.positions[i]);
        }
      } else {
        // Going from the front, a position is right once those below it are filled: A C E gets B
        // at 1, giving A B C E, then D at 3, giving A B C D E.
        for (std::size_t i = 0; i < step.positions.size(); ++i) {
          regions.insert(regions.begin() + step.positions[i], std::move(step.regions[i]));
        }
        step.regions.clear();
      }
      // EraseRegions turns away an empty list, so front() has an element here.
      NumberRegionsFrom(regions, step.positions.front());
      break;
    case Step::Kind::kOrder:
      break;
    case Step::Kind::kLoad:
      std::swap(regions, step.regions);
      std::swap(page.file, step.file);
      std::swap(page.loadedFiles, step.loadedFiles);
      // Unless the page was saved since: then the file holds what it holds.
      if (saves_[step.page] == step.saves) {
        saved_[step.page] = forward ? step.savedAfter : step.savedBefore;
      }
      break;
  }
  if (step.ordersChange) {
    std::swap(page.order, step.order);
    // The second page has an order to swap only in a move. In other steps toPage keeps its default
    // of 0, which is no page of theirs.
    if (step.kind == Step::Kind::kMove) std::swap(pages_[step.toPage].order, step.toOrder);
  }
  Changed();
}

bool Document::changed(int page) const {
  return page >= 0 && page < pageCount() && Fingerprint(page) != saved_[page];
}

bool Document::anyChanged() const {
  for (int i = 0; i < pageCount(); ++i) {
    if (changed(i)) return true;
  }
  return false;
}

void Document::MarkSaved(int page, AnnotationFile file) {
  if (page < 0 || page >= pageCount()) return;
  // The fingerprint is worked out from the page as it is at this call, and the other overload does
  // the storing.
  MarkSaved(page, std::move(file), WorkOutFingerprint(page));
}

void Document::MarkSaved(int page, AnnotationFile file, std::uint64_t savedContent) {
  if (page < 0 || page >= pageCount()) return;
  saved_[page] = savedContent;
  // Marks loads made earlier as older than this save, so that Apply leaves saved_ alone when one
  // of them is undone or redone.
  ++saves_[page];
  pages_[page].file = std::move(file);
  pages_[page].fileNotRead = false;
  Changed();
}

std::uint64_t Document::Fingerprint(int page) const {
  // Pages are hashed together once per revision, so anyChanged does not hash them again for each
  // page it asks about. The starting value of fingerprintsRevision_ differs from revision_'s 0,
  // which makes the first call compute. The index is not checked here.
  if (fingerprintsRevision_ != revision_) {
    fingerprints_.assign(pages_.size(), 0);
    for (int i = 0; i < pageCount(); ++i) fingerprints_[i] = WorkOutFingerprint(i);
    fingerprintsRevision_ = revision_;
  }
  return fingerprints_[page];
}

std::uint64_t Document::WorkOutFingerprint(int page) const {
  std::uint64_t hash = 14695981039346656037ULL;
  // The reading order, as a save writes it.
  for (const ReadingOrderGroup& group : pages_[page].order.groups) {
    Mix(&hash, group.ordered ? 1 : 2);
    Mix(&hash, group.members.size());
    for (const ReadingOrderMember& member : group.members) {
      // The complement keeps a nested group apart from a region of the same index: region 3 is
      // mixed in as 3, group 3 as 0xFFFFFFFFFFFFFFFC.
      Mix(&hash, member.group ? ~static_cast<std::uint64_t>(member.index)
                              : static_cast<std::uint64_t>(member.index));
    }
  }
  for (const Region& region : pages_[page].regions) {
    // The length goes in before the contents, so that the end of the type and the start of the
    // points are marked. The regions are hashed in page order, but without their ids or
    // pageSource, so those do not make a page count as changed.
    Mix(&hash, region.regionType.size());
    for (unsigned char c : region.regionType) Mix(&hash, c);
    Mix(&hash, region.regionPoints.size());
    for (const cv::Point& p : region.regionPoints) {
      Mix(&hash, static_cast<std::uint32_t>(p.x));
      Mix(&hash, static_cast<std::uint32_t>(p.y));
    }
  }
  return hash;
}

}  // namespace veld
