#include "views/drawn_canvas_cache.h"

#include <algorithm>

#include "views/draw_regions.h"
#include "views/overdrawn_strokes.h"

namespace veld {

cv::Mat DrawnCanvasCache::Draw(const ImageGrid& grid, const ImageAnnotation& annotation) {
  const std::vector<Region>& regions = annotation.regions;
  try {
    // The very canvas drawn on before: canvas_ holds its pixels, so no other
    // canvas can have come to lie at the same address.
    const bool sameCanvas = !picture_.empty() && grid.canvas.data == canvas_.data &&
                            grid.canvas.size() == canvas_.size() &&
                            grid.canvas.type() == canvas_.type() &&
                            grid.canvas.step == canvas_.step;
    std::size_t from = sameCanvas ? UnchangedPrefix(regions) : 0;
    if (sameCanvas && from < drawn_.size()) {
      // Changed between others: the regions before `from` and the last
      // `suffix` stay, those between them went and came.
      const std::size_t suffix =
          UnchangedSuffix(regions, std::min(drawn_.size(), regions.size()) - from);
      const std::size_t went = drawn_.size() - suffix - from;
      const std::size_t came = regions.size() - suffix - from;
      if (went + came <= kLocalChanges) {
        cv::Rect area;
        const auto widen = [&](const Drawn& drawn) {
          const cv::Rect reach = Reach(drawn);
          area = area.empty() ? reach : reach.empty() ? area : (area | reach);
        };
        for (std::size_t i = from; i < from + went; ++i) widen(drawn_[i]);
        std::vector<Drawn> added;
        for (std::size_t i = from; i < from + came; ++i) added.push_back(Describe(regions[i]));
        for (const Drawn& drawn : added) widen(drawn);
        drawn_.erase(drawn_.begin() + from, drawn_.begin() + from + went);
        drawn_.insert(drawn_.begin() + from, added.begin(), added.end());
        if (!area.empty()) RedrawArea(area, regions);
        return picture_.clone();
      }
    }
    if (!sameCanvas || from < drawn_.size()) {
      // A region drawn before changed or went: what lies under it is lost
      // in the picture, so every region is drawn again on the bare canvas.
      Clear();
      if (grid.canvas.empty()) return cv::Mat();
      canvas_ = grid.canvas;
      grid.canvas.copyTo(picture_);
      from = 0;
    }
    // In list order over what is there, exactly as DrawRegions draws them,
    // less the strokes that later ones paint over whole.
    const std::vector<std::uint8_t> needed = NeededStrokes(picture_.size(), regions, from);
    for (std::size_t i = from; i < regions.size(); ++i) {
      const std::uint8_t strokes = needed[i - from];
      cv::Rect box;
      if (strokes == kNoStroke || !BoundingBox(regions[i].regionPoints, &box)) continue;
      if ((strokes & kBoxStroke) != 0) DrawRegionBox(picture_, box);
      if ((strokes & kLabelStroke) != 0) DrawRegionLabel(picture_, box, regions[i].regionType);
    }
    Record(regions, from);
    return picture_.clone();
  } catch (...) {
    Clear();  // a picture half drawn must never be taken for a whole one
    throw;
  }
}

void DrawnCanvasCache::Clear() {
  canvas_.release();
  picture_.release();
  scratch_.release();
  drawn_.clear();
  typeIndex_.clear();
  types_.clear();
  inkOfType_.clear();
}

cv::Rect DrawnCanvasCache::Reach(const Drawn& drawn) const {
  if (!drawn.hasPoints) return cv::Rect();
  return StrokesReach(drawn.box, inkOfType_[drawn.type], picture_.size());
}

std::size_t DrawnCanvasCache::UnchangedSuffix(const std::vector<Region>& regions,
                                              std::size_t most) const {
  std::size_t same = 0;
  while (same < most &&
         Same(drawn_[drawn_.size() - 1 - same], regions[regions.size() - 1 - same])) {
    ++same;
  }
  return same;
}

void DrawnCanvasCache::RedrawArea(const cv::Rect& area, const std::vector<Region>& regions) {
  std::vector<std::size_t> reaching;
  for (std::size_t i = 0; i < drawn_.size(); ++i) {
    if (!(Reach(drawn_[i]) & area).empty()) reaching.push_back(i);
  }
  scratch_.create(picture_.size(), picture_.type());
  canvas_(area).copyTo(scratch_(area));
  const std::vector<std::uint8_t> needed =
      NeededStrokes(picture_.size(), regions, reaching, area);
  for (std::size_t k = 0; k < reaching.size(); ++k) {
    const Drawn& drawn = drawn_[reaching[k]];
    if ((needed[k] & kBoxStroke) != 0) DrawRegionBox(scratch_, drawn.box);
    if ((needed[k] & kLabelStroke) != 0) {
      DrawRegionLabel(scratch_, drawn.box, regions[reaching[k]].regionType);
    }
  }
  scratch_(area).copyTo(picture_(area));
}

DrawnCanvasCache::Drawn DrawnCanvasCache::Describe(const Region& region) {
  Drawn drawn;
  drawn.hasPoints = BoundingBox(region.regionPoints, &drawn.box);
  auto found = typeIndex_.find(region.regionType);
  if (found == typeIndex_.end()) {
    types_.push_back(region.regionType);  // a deque: the views of earlier names stay valid
    inkOfType_.push_back(LabelInk(region.regionType));
    found = typeIndex_.emplace(types_.back(), static_cast<std::uint32_t>(types_.size() - 1)).first;
  }
  drawn.type = found->second;
  return drawn;
}

bool DrawnCanvasCache::Same(const Drawn& drawn, const Region& region) const {
  cv::Rect box;
  const bool hasPoints = BoundingBox(region.regionPoints, &box);
  if (hasPoints != drawn.hasPoints) return false;
  if (!hasPoints) return true;  // drawn as nothing, whatever its type
  return box == drawn.box && types_[drawn.type] == region.regionType;
}

std::size_t DrawnCanvasCache::UnchangedPrefix(const std::vector<Region>& regions) const {
  const std::size_t common = std::min(drawn_.size(), regions.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (!Same(drawn_[i], regions[i])) return i;
  }
  return common;
}

void DrawnCanvasCache::Record(const std::vector<Region>& regions, std::size_t from) {
  drawn_.resize(from);
  drawn_.reserve(regions.size());
  for (std::size_t i = from; i < regions.size(); ++i) drawn_.push_back(Describe(regions[i]));
}

}  // namespace veld
