// The marker's selection of several regions (a paste or a duplicate of
// several): drawn together, moved, nudged, sized, retyped, snapped, copied,
// duplicated and deleted together, each as one step; and the snap of an
// edited box to its ink.
#include <algorithm>
#include <numeric>
#include <opencv2/imgproc.hpp>
#include <string>
#include <utility>

#include "marking/region_marker.h"
#include "views/draw_regions.h"

namespace veld {

// A group that is no longer current is ignored here, so the caller gets the single selection, or
// an empty list when that is not valid either.
std::vector<RegionRef> RegionMarker::SelectedRegions() const {
  if (GroupIsCurrent()) {
    std::vector<RegionRef> all;
    for (int at : group_) all.push_back(RegionRef{selected_.page, at});
    return all;
  }
  const RegionRef one = selection();
  return one.valid() ? std::vector<RegionRef>{one} : std::vector<RegionRef>{};
}

// Members are held as bare positions, which an edit elsewhere can shift onto other regions. Each
// member's points are therefore compared with those ShowGroup stored, and one mismatch ends the
// whole group. Only points are compared, so a change of type alone leaves the group current.
bool RegionMarker::GroupIsCurrent() const {
  if (group_.size() < 2 || state() != kSelected || !SelectionIsCurrent()) return false;
  const auto& regions = document_.page(selected_.page).regions;
  for (std::size_t i = 0; i < group_.size(); ++i) {
    // The range check must come before the lookup, as the page may now have fewer regions.
    // groupPoints_ runs parallel to group_ and is indexed by i, not by the region's position.
    if (group_[i] < 0 || group_[i] >= static_cast<int>(regions.size()) ||
        regions[group_[i]].regionPoints != groupPoints_[i]) {
      return false;
    }
  }
  return true;
}

// Needs at least one position, each in range on the page, since front() and the lookups are
// unchecked. The first becomes the ordinary selection, whose page serves the whole group. The
// points are read afresh from the document, which makes the group current again after an edit.
void RegionMarker::ShowGroup(int page, std::vector<int> positions) {
  Select(RegionRef{page, positions.front()});
  groupPoints_.clear();
  for (int at : positions) groupPoints_.push_back(document_.page(page).regions[at].regionPoints);
  group_ = std::move(positions);
  Redraw(Marker::kGroup, cv::Point(0, 0));
}

// Members without a bounding box are left out; if none has one, the result is empty. Boxes of 20 x
// 20 at (10, 10) and 10 x 10 at (50, 40) give 50 x 40 at (10, 10).
cv::Rect RegionMarker::GroupImageBox() const {
  cv::Rect all;
  for (int at : group_) {
    cv::Rect box;
    if (!BoundingBox(document_.page(selected_.page).regions[at].regionPoints, &box)) continue;
    // The first box replaces the empty start value, so the origin is not drawn into the union.
    all = all.empty() ? box : (all | box);
  }
  return all;
}

void RegionMarker::DrawGroup(cv::Mat& image, cv::Point shift) {
  for (int at : group_) {
    cv::Rect box;
    if (!BoundingBox(document_.page(selected_.page).regions[at].regionPoints, &box)) continue;
    // The shift is in image pixels and is added before the conversion to the window, so it is
    // scaled with the box.
    box += shift;
    // No handles: a group is moved whole, and each box is sized on its own.
    cv::rectangle(image, ImageBoxInWindow(selected_.page, box), kSelectionColour, 3, cv::LINE_8,
                  0);
  }
}

// Returns the position in the page's regions, not the index in group_. Where members overlap, the
// one earlier in group_ wins.
int RegionMarker::GroupMemberAt(cv::Point window) const {
  for (int at : group_) {
    cv::Rect box;
    if (!BoundingBox(document_.page(selected_.page).regions[at].regionPoints, &box)) continue;
    if (BoxPartAt(ImageBoxInWindow(selected_.page, box), window, 0) != BoxPart::kNone) return at;
  }
  return -1;
}

// True means that the group has taken the press. False leaves it to the caller, either because
// there was no current group or because the press has just ended it.
bool RegionMarker::OnGroupPress(cv::Point window) {
  if (!GroupIsCurrent()) return false;
  const int member = GroupMemberAt(window);
  if (member < 0) {
    // Off the group: it ends, and the press is a click as in the idle state.
    group_.clear();
    groupPoints_.clear();
    state_ = kIdle;
    Redraw(Marker::kNone);
    return false;
  }
  press_ = Press();
  press_.held = true;
  press_.at = window;
  press_.part = BoxPart::kInside;
  press_.ref = selected_;
  // The press carries the box around the whole group, although it must land on a member; the gaps
  // between members count as off the group.
  press_.box = GroupImageBox();
  press_.group = true;
  press_.member = member;
  return true;
}

// All the new regions are built before the document is touched, so a member without a box makes
// the edit fail with nothing changed. The single ChangeRegions call then keeps it one step.
bool RegionMarker::EditGroup(cv::Point shift, cv::Point direction, BoxKey key, int step,
                             bool snap, const std::string& news) {
  const int page = selected_.page;
  const cv::Size size = document_.page(page).image.size();
  std::vector<int> positions = group_;
  std::vector<Region> edited;
  for (int at : positions) {
    const Region& region = document_.page(page).regions[at];
    cv::Rect from;
    if (!BoundingBox(region.regionPoints, &from)) return false;
    // A move uses only the shift; the other keys use direction and step. Each member is resized
    // from its own box, not from the group's common one.
    const cv::Rect to =
        key == BoxKey::kMove ? from + shift : KeyedBox(from, direction, key, step, size);
    Region changed(region.regionType, region.regionID,
                   PointsInBox(region.regionPoints, from, to));
    edited.push_back(snap ? SnappedIfOn(page, std::move(changed)) : std::move(changed));
  }
  const std::uint64_t revision = document_.revision();
  document_.ChangeRegions(page, positions, std::move(edited));
  // An unchanged revision means that the document took no change, so no news is told and the
  // caller gets false.
  if (document_.revision() == revision) return false;
  Tell(news);
  // Without this the stored points would be those from before the edit, and GroupIsCurrent would
  // drop the group.
  ShowGroup(page, std::move(positions));
  return true;
}

bool RegionMarker::DeleteGroup() {
  const int page = selected_.page;
  // Counted before the erase and EndAnyMark, so the news does not depend on what they leave in
  // group_.
  const int n = static_cast<int>(group_.size());
  document_.EraseRegions(page, group_);
  EndAnyMark();
  Tell(Counted(n, "deleted"));
  Redraw(Marker::kNone);
  return true;
}

// Appends in group order and keeps what the list already holds. Positions are not checked, so the
// group must be current.
void RegionMarker::CopyGroup(std::vector<Region>* into) const {
  for (int at : group_) into->push_back(document_.page(selected_.page).regions[at]);
}

bool RegionMarker::DuplicateGroup() {
  const int page = selected_.page;
  const Page& onPage = document_.page(page);
  const cv::Point offset = DuplicateOffset(page);
  std::vector<Region> copies;
  for (int at : group_) {
    const Region& region = onPage.regions[at];
    // The copy gets an empty id, so it does not share the original's.
    copies.emplace_back(region.regionType, "",
                        PointsOnPage(region.regionPoints, offset, onPage.image.size()));
  }
  // Must be read before AddRegions, which lengthens the list. With 10 regions on the page and 3
  // copies, the new group is positions 10, 11 and 12; this relies on the copies being appended in
  // order.
  const int first = static_cast<int>(onPage.regions.size());
  const int n = static_cast<int>(copies.size());
  document_.AddRegions(page, std::move(copies));
  std::vector<int> positions(n);
  std::iota(positions.begin(), positions.end(), first);
  Tell(Counted(n, "duplicated"));
  ShowGroup(page, std::move(positions));
  return true;
}

// Every member is asked about before any is changed, so one refusal leaves the types of all as
// they were.
bool RegionMarker::RetypeGroup(const std::string& type) {
  const int page = selected_.page;
  std::vector<int> positions = group_;
  std::vector<Region> retyped;
  for (int at : positions) {
    // Asked as a retype of one asks; the regions may change meanwhile.
    const bool may = MayRetype(document_.page(page).regions[at], type);
    // The group is checked again after each answer, because the positions may not fit the page any
    // more. A refusal shows the group again only if it is still current.
    if (!may || !GroupIsCurrent()) {
      if (GroupIsCurrent()) ShowGroup(page, positions);
      return false;
    }
    // Copied after the question, so it carries the region's present contents; only the type is
    // replaced.
    Region changed = document_.page(page).regions[at];
    changed.regionType = type;
    retyped.push_back(std::move(changed));
  }
  document_.ChangeRegions(page, positions, std::move(retyped));
  Tell("retyped " + type);
  ShowGroup(page, std::move(positions));
  return true;
}

// Members that cannot be snapped go back unchanged, which keeps the list parallel to the
// positions. The result is false, with no edit made, only when no member could be snapped.
bool RegionMarker::SnapGroup() {
  const int page = selected_.page;
  std::vector<int> positions = group_;
  std::vector<Region> snapped;
  bool any = false;
  for (int at : positions) {
    const Region& region = document_.page(page).regions[at];
    std::optional<Region> tight = SnappedToInk(page, region);
    any = any || tight.has_value();
    snapped.push_back(tight ? std::move(*tight) : region);
  }
  if (!any) return false;
  document_.ChangeRegions(page, positions, std::move(snapped));
  ShowGroup(page, std::move(positions));
  return true;
}

// The result keeps type and id but takes its points from the ink's box, so the outline of a
// polygon is not kept. Empty when the region has no box, the pixels cannot be had or SnapToInk
// finds no box.
std::optional<Region> RegionMarker::SnappedToInk(int page, const Region& region) {
  const Page& onPage = document_.page(page);
  cv::Rect box, ink;
  // Ink is found in the page's own pixels, whatever scale a view shows; a
  // page held in memory is told by its pixels, one read from its file by
  // the file.
  PagePixels whole;
  if (!BoundingBox(region.regionPoints, &box) ||
      !GetPagePixels(pixels_, onPage.image, ImageScale::kWhole, &whole).ok()) {
    return std::nullopt;
  }
  // The threshold is worked out from the page's pixels, not from those inside the box alone.
  const int threshold = onPage.image.pixels.empty()
                            ? inkThreshold_.Of(*whole.pixels, onPage.image.path)
                            : inkThreshold_.Of(onPage.image.pixels);
  if (!SnapToInk(*whole.pixels, box, threshold, &ink)) return std::nullopt;
  return Region(region.regionType, region.regionID, BoxCorners(ink.tl(), ink.br()));
}

// Hands the region back as it came when snapping is off, the page is negative or there is nothing
// to snap to, so callers can use the result unconditionally.
Region RegionMarker::SnappedIfOn(int page, Region region) {
  if (!snapEdits_ || page < 0) return region;
  std::optional<Region> tight = SnappedToInk(page, region);
  return tight ? std::move(*tight) : region;
}

}  // namespace veld
