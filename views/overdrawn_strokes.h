// Which strokes of a drawing of many regions are wholly painted over by the
// strokes drawn after them, and so can be left out without changing a pixel.
// Each region draws two strokes in list order, its box and then its label
// (DrawRegion); a pixel shows the last stroke that paints it. A file of
// 100,000 regions on one canvas paints every pixel hundreds of times: all
// but the last few thousand regions are hidden, and leaving them out makes
// a full drawing of such a file some ten times cheaper.
#ifndef VELD_VIEWS_OVERDRAWN_STROKES_H_
#define VELD_VIEWS_OVERDRAWN_STROKES_H_

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "model/records.h"

namespace veld {

// What of one region a drawing must still draw.
enum StrokeNeeded : std::uint8_t {
  kNoStroke = 0,
  kBoxStroke = 1,
  kLabelStroke = 2,
};

// For each region of `regions` (in canvas pixels, drawn in list order onto
// a canvas of `canvasSize`), which of its strokes the drawing needs: a
// stroke is left out only when every pixel it could paint is painted by a
// stroke drawn after it, so that drawing the needed strokes alone, in the
// same order over the same picture, gives exactly its pixels. A stroke's
// pixels are worked out by the very OpenCV calls DrawRegion makes, on a
// mask of the canvas, and a stroke is judged by the box that holds any
// pixel it can paint (its lines widened by their thickness, its label's
// ink as the same call puts it on a blank mask); a region far off the
// canvas is always drawn. Costs one mask of the canvas, a drawing of each
// needed stroke onto it, and a look over the mask for each other stroke,
// mostly tile by tile.
std::vector<std::uint8_t> NeededStrokes(cv::Size canvasSize, const std::vector<Region>& regions,
                                        std::size_t from = 0);
// The same for the regions at the positions `which` (ascending) alone,
// drawn in that order, when only the pixels of `within` count (a part of
// the canvas drawn anew; empty for all of it): a stroke is left out when
// its pixels there are painted by those after it. An entry for each.
std::vector<std::uint8_t> NeededStrokes(cv::Size canvasSize, const std::vector<Region>& regions,
                                        const std::vector<std::size_t>& which,
                                        const cv::Rect& within = cv::Rect());

// Where the label `type` puts ink, relative to the left end of its base
// line, as DrawRegionLabel paints it on a blank mask with room all round;
// an empty rectangle for a label that paints nothing.
cv::Rect LabelInk(const std::string& type);

// The canvas pixels (of a canvas of `canvasSize`) that the strokes of a
// region of bounding box `box`, whose label puts ink at `labelInk`
// (LabelInk of its type), can paint: its box's lines widened by their
// reach, its label's ink by its own; the whole canvas for a region far off
// it. Empty when it can paint none.
cv::Rect StrokesReach(const cv::Rect& box, const cv::Rect& labelInk, cv::Size canvasSize);

}  // namespace veld

#endif  // VELD_VIEWS_OVERDRAWN_STROKES_H_
