// The conversion of regions marked on the canvas into per-image annotations in
// each image's own pixels.
#ifndef VELD_VIEWS_SPLIT_REGIONS_H_
#define VELD_VIEWS_SPLIT_REGIONS_H_

#include <vector>

#include <opencv2/core.hpp>

#include "model/records.h"

namespace veld {

// Returns one annotation per image of `grid`, in grid order, named and sized
// after the image ("%d" texts). Each region of `canvasAnnotation` goes to the
// image whose cell holds its first point; all its points are taken relative
// to that cell's top-left pixel (a point outside the cell stays outside the
// image, it does not wrap into it) and scaled to the image with
// ScaleCellPoints. Type and id are kept; within an image the regions keep
// their canvas order. A region without points, or whose first point lies in a
// cell without an image, goes to no image.
std::vector<ImageAnnotation> SplitRegionsByImage(const ImageAnnotation& canvasAnnotation,
                                                 const ImageGrid& grid);

// The page (0..n-1) of `grid` that `region` goes to: the one whose cell holds
// its first point; -1 for a region without points or whose first point lies
// in no page's cell.
int PageOfRegion(const Region& region, const ImageGrid& grid);

// The canvas points of `region` in the pixels of page k of `grid`: taken
// relative to the cell of page k and scaled by ScaleCellPoints. k must be a
// page of `grid`.
std::vector<cv::Point> RegionPointsInImage(const Region& region, const ImageGrid& grid, int k);

// Scales cell points to image points: the ratios imageWidth / cellWidth and
// imageHeight / cellHeight are formed once in double precision, each
// coordinate is multiplied by its ratio and truncated toward zero. The order
// of the points is kept. Cell sizes must be positive. A result farther than
// kMaxCoordinate from 0 stops at it: only a loaded point far past its cell can
// go so far, scaled by an image much larger than its file stated, and no
// point the tool holds or writes may leave that range.
std::vector<cv::Point> ScaleCellPoints(const std::vector<cv::Point>& points,
                                       cv::Size cellSize, cv::Size imageSize);

}  // namespace veld

#endif  // VELD_VIEWS_SPLIT_REGIONS_H_
