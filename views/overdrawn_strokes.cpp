#include "views/overdrawn_strokes.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include <opencv2/imgproc.hpp>

#include "views/draw_regions.h"

namespace veld {
namespace {

// A box's lines are 3 pixels thick with round ends of radius 2: nothing it
// paints lies farther than 2 pixels from its outline. One more for safety.
constexpr long long kBoxReach = 3;
// The label's lines, clipped at the canvas's edge, stay within a pixel of
// where they run unclipped. One more for safety.
constexpr long long kLabelReach = 2;
// A region reaching farther than this off the canvas is always drawn: its
// lines are clipped by OpenCV in ways not worth reasoning about.
constexpr long long kFarOff = 4096;
constexpr int kTile = 16;

// The canvas's pixels in the inclusive bounds x0..x1, y0..y1 (empty when
// none), without overflow for bounds far off it.
cv::Rect Clipped(long long x0, long long y0, long long x1, long long y1, cv::Size size) {
  x0 = std::max(x0, 0LL);
  y0 = std::max(y0, 0LL);
  x1 = std::min(x1, static_cast<long long>(size.width) - 1);
  y1 = std::min(y1, static_cast<long long>(size.height) - 1);
  if (x1 < x0 || y1 < y0) return cv::Rect();
  return cv::Rect(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0 + 1),
                  static_cast<int>(y1 - y0 + 1));
}

// The pixels painted by the strokes taken so far, and which tiles of
// kTile x kTile pixels they paint whole, so that most looks stop at a tile.
class Coverage {
 public:
  explicit Coverage(cv::Size size)
      : mask_(size, CV_8UC1, cv::Scalar(0)),
        tilesX_((size.width + kTile - 1) / kTile),
        full_(static_cast<std::size_t>(tilesX_) * ((size.height + kTile - 1) / kTile), 0) {}

  cv::Mat& mask() { return mask_; }

  // Whether every pixel of `area` (within the canvas) is painted.
  bool Covered(const cv::Rect& area) const {
    bool covered = true;
    ForBareTilesOf(area, [&](const cv::Rect& tile) {
      covered = !AnyBare(tile & area);
      return covered;
    });
    return covered;
  }

  // Notes the tiles of `area` (within the canvas) that are now painted whole.
  void Update(const cv::Rect& area) {
    ForBareTilesOf(area, [&](const cv::Rect& tile) {
      if (!AnyBare(tile)) full_[Index(tile)] = 1;
      return true;
    });
  }

 private:
  std::size_t Index(const cv::Rect& tile) const {
    return static_cast<std::size_t>(tile.y / kTile) * tilesX_ + tile.x / kTile;
  }

  bool AnyBare(const cv::Rect& part) const {
    for (int y = part.y; y < part.y + part.height; ++y) {
      if (std::memchr(mask_.ptr<unsigned char>(y) + part.x, 0, part.width) != nullptr) {
        return true;
      }
    }
    return false;
  }

  // Calls `each` with each tile (within the canvas) of `area` not yet
  // painted whole, until it returns false.
  template <typename Each>
  void ForBareTilesOf(const cv::Rect& area, const Each& each) const {
    if (area.empty()) return;
    const cv::Rect canvas(0, 0, mask_.cols, mask_.rows);
    for (int ty = area.y / kTile; ty <= (area.y + area.height - 1) / kTile; ++ty) {
      for (int tx = area.x / kTile; tx <= (area.x + area.width - 1) / kTile; ++tx) {
        if (full_[static_cast<std::size_t>(ty) * tilesX_ + tx] != 0) continue;
        if (!each(cv::Rect(tx * kTile, ty * kTile, kTile, kTile) & canvas)) return;
      }
    }
  }

  cv::Mat mask_;
  int tilesX_;
  std::vector<unsigned char> full_;
};

class LabelInks {
 public:
  const cv::Rect& Of(const std::string& type) {
    auto found = ink_.find(type);
    if (found == ink_.end()) found = ink_.emplace(type, LabelInk(type)).first;
    return found->second;
  }

 private:
  std::map<std::string, cv::Rect> ink_;
};

bool FarOff(long long x0, long long y0, long long x1, long long y1, cv::Size size) {
  return x0 < -kFarOff || y0 < -kFarOff || x1 > size.width + kFarOff ||
         y1 > size.height + kFarOff;
}

}  // namespace

cv::Rect LabelInk(const std::string& type) {
  int baseline = 0;
  const cv::Size text = cv::getTextSize(type, cv::FONT_HERSHEY_PLAIN, 1.0, 1, &baseline);
  constexpr int kRoom = 16;
  cv::Mat blank(text.height + baseline + 2 * kRoom, text.width + 2 * kRoom, CV_8UC1,
                cv::Scalar(0));
  // DrawRegionLabel puts the base line at (box.x + 15, box.y + 15).
  const cv::Point origin(kRoom, kRoom + text.height);
  DrawRegionLabel(blank, cv::Rect(origin.x - 15, origin.y - 15, 0, 0), type, cv::Scalar(255));
  if (cv::countNonZero(blank) == 0) return cv::Rect();
  return cv::boundingRect(blank) - origin;
}

cv::Rect StrokesReach(const cv::Rect& box, const cv::Rect& labelInk, cv::Size canvasSize) {
  const long long x0 = box.x, y0 = box.y;
  const long long x1 = x0 + box.width - 1, y1 = y0 + box.height - 1;
  if (FarOff(x0, y0, x1, y1, canvasSize)) return cv::Rect(cv::Point(), canvasSize);
  cv::Rect reach;
  if (box.width > 0 && box.height > 0) {
    reach = Clipped(x0 - kBoxReach, y0 - kBoxReach, x1 + kBoxReach, y1 + kBoxReach, canvasSize);
  }
  if (!labelInk.empty()) {
    const long long left = x0 + 15 + labelInk.x, top = y0 + 15 + labelInk.y;
    const cv::Rect label =
        Clipped(left - kLabelReach, top - kLabelReach, left + labelInk.width - 1 + kLabelReach,
                top + labelInk.height - 1 + kLabelReach, canvasSize);
    reach = reach.empty() ? label : label.empty() ? reach : (reach | label);
  }
  return reach;
}

std::vector<std::uint8_t> NeededStrokes(cv::Size canvasSize, const std::vector<Region>& regions,
                                        std::size_t from) {
  std::vector<std::size_t> which;
  for (std::size_t i = from; i < regions.size(); ++i) which.push_back(i);
  return NeededStrokes(canvasSize, regions, which);
}

std::vector<std::uint8_t> NeededStrokes(cv::Size canvasSize, const std::vector<Region>& regions,
                                        const std::vector<std::size_t>& which,
                                        const cv::Rect& within) {
  // Pixels outside `within` never count: each stroke is judged by its part
  // there (a stroke kept is still painted onto the mask whole).
  const cv::Rect counted = within.empty() ? cv::Rect(cv::Point(), canvasSize)
                                          : (within & cv::Rect(cv::Point(), canvasSize));
  std::vector<std::uint8_t> needed(which.size(), kNoStroke);
  if (needed.empty() || canvasSize.empty()) return needed;
  if (needed.size() == 1) {
    // Nothing is drawn after the one region (a box just marked): no mask.
    needed[0] = kBoxStroke | kLabelStroke;
    return needed;
  }
  Coverage coverage(canvasSize);
  LabelInks labels;
  // Last first: a stroke is judged by what the strokes after it paint.
  for (std::size_t k = needed.size(); k-- > 0;) {
    const Region& region = regions[which[k]];
    cv::Rect box;
    if (!BoundingBox(region.regionPoints, &box)) continue;  // draws nothing
    const long long x0 = box.x, y0 = box.y;
    const long long x1 = x0 + box.width - 1, y1 = y0 + box.height - 1;
    const long long r = kBoxReach;
    const cv::Rect sides[4] = {
        Clipped(x0 - r, y0 - r, x1 + r, y0 + r, canvasSize) & counted,  // top
        Clipped(x0 - r, y1 - r, x1 + r, y1 + r, canvasSize) & counted,  // bottom
        Clipped(x0 - r, y0 - r, x0 + r, y1 + r, canvasSize) & counted,  // left
        Clipped(x1 - r, y0 - r, x1 + r, y1 + r, canvasSize) & counted,  // right
    };
    if (FarOff(x0, y0, x1, y1, canvasSize)) {
      // Drawn as it is, onto the mask too, so that what it paints counts.
      // Only the tiles along its sides are looked at again: a tile noted
      // as painted whole always is, and one passed over is only looked at
      // more closely later.
      needed[k] = kBoxStroke | kLabelStroke;
      DrawRegionLabel(coverage.mask(), box, region.regionType, cv::Scalar(255));
      DrawRegionBox(coverage.mask(), box, cv::Scalar(255));
      for (const cv::Rect& side : sides) coverage.Update(side);
      continue;
    }
    // The label, drawn after the box.
    const cv::Rect& ink = labels.Of(region.regionType);
    if (!ink.empty()) {
      const long long left = x0 + 15 + ink.x, top = y0 + 15 + ink.y;
      const cv::Rect area =
          Clipped(left - kLabelReach, top - kLabelReach, left + ink.width - 1 + kLabelReach,
                  top + ink.height - 1 + kLabelReach, canvasSize) &
          counted;
      if (!coverage.Covered(area)) {
        needed[k] |= kLabelStroke;
        DrawRegionLabel(coverage.mask(), box, region.regionType, cv::Scalar(255));
        coverage.Update(area);
      }
    }
    if (box.width <= 0 || box.height <= 0) continue;  // DrawRegionBox draws nothing
    if (std::all_of(std::begin(sides), std::end(sides),
                    [&](const cv::Rect& side) { return coverage.Covered(side); })) {
      continue;
    }
    needed[k] |= kBoxStroke;
    DrawRegionBox(coverage.mask(), box, cv::Scalar(255));
    for (const cv::Rect& side : sides) coverage.Update(side);
  }
  return needed;
}

}  // namespace veld
