// The canvas with its regions drawn on it, kept from one redraw to the next,
// so that a mouse event that changes no region does not draw them all again.
// A redraw of 10,000 regions costs tens of milliseconds; a copy of the kept
// picture a fraction of one.
#ifndef VELD_VIEWS_DRAWN_CANVAS_CACHE_H_
#define VELD_VIEWS_DRAWN_CANVAS_CACHE_H_

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <opencv2/core.hpp>

#include "model/records.h"

namespace veld {

class DrawnCanvasCache {
 public:
  // A new image, owned by the caller, with exactly the pixels of
  // DrawRegions(grid, annotation). What it draws depends on the last call:
  // nothing when the canvas and what the regions draw (each one's bounding
  // box and type name) are those of the last call, only the regions added at
  // the end when nothing else changed; when a few regions changed, went or
  // came between others (an edit, an undo), only the part of the canvas
  // their strokes reach, before and after, with the regions that reach into
  // it; all of them otherwise. Every call compares all regions with those
  // drawn (no one has to say what changed), which costs a fraction of a
  // millisecond for 10,000 regions. Strokes that later ones paint over
  // whole are left out (NeededStrokes). An empty canvas gives an empty
  // image.
  cv::Mat Draw(const ImageGrid& grid, const ImageAnnotation& annotation);

  // Lets go of the picture, and of the canvas it was drawn on.
  void Clear();

 private:
  // What one region put into the picture: its box and its label.
  struct Drawn {
    cv::Rect box;
    std::uint32_t type = 0;  // index into types_
    bool hasPoints = false;  // a region without points draws nothing
  };

  // At most this many regions, before and after, changed between others
  // are drawn again in their part of the canvas; more draw all again.
  static constexpr std::size_t kLocalChanges = 256;

  Drawn Describe(const Region& region);
  // The canvas pixels that what `drawn` records can paint.
  cv::Rect Reach(const Drawn& drawn) const;
  // How many trailing regions of `regions` the picture holds as they are
  // now, at most `most`.
  std::size_t UnchangedSuffix(const std::vector<Region>& regions, std::size_t most) const;
  // Draws `area` of the picture anew: the bare canvas there and every
  // region of `regions` (recorded in drawn_) that reaches into it.
  void RedrawArea(const cv::Rect& area, const std::vector<Region>& regions);
  // Whether `region` draws what `drawn` records.
  bool Same(const Drawn& drawn, const Region& region) const;
  // How many leading regions of `regions` the picture holds as they are now.
  std::size_t UnchangedPrefix(const std::vector<Region>& regions) const;
  void Record(const std::vector<Region>& regions, std::size_t from);

  // The canvas the picture was drawn on, held so that its pixels cannot be
  // freed and their address taken by another canvas while cached.
  cv::Mat canvas_;
  cv::Mat picture_;
  std::vector<Drawn> drawn_;
  // The distinct type names drawn, each stored once: most files use a few
  // of the 17 names for thousands of regions.
  std::deque<std::string> types_;
  std::vector<cv::Rect> inkOfType_;  // LabelInk of each of types_
  // Where an area is drawn anew before it goes into the picture: the whole
  // canvas's size, so that every line is clipped as in a full drawing.
  cv::Mat scratch_;
  std::unordered_map<std::string_view, std::uint32_t> typeIndex_;
};

}  // namespace veld

#endif  // VELD_VIEWS_DRAWN_CANVAS_CACHE_H_
