/*
 * Draws regions as upright boxes with their type as a label, whatever the outline's shape, since
 * DrawRegion reduces the points to a bounding box first. DrawRegions does this on a copy of the
 * tiled canvas, so the grid can be reused for the next drawing.
 */
#include "views/draw_regions.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

namespace veld {

// Without points it returns false and leaves `box` as it was.
bool BoundingBox(const std::vector<cv::Point>& points, cv::Rect* box) {
  if (points.empty()) return false;
  int minX = points.front().x, maxX = minX;
  int minY = points.front().y, maxY = minY;
  for (const cv::Point& p : points) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  *box = cv::Rect(minX, minY, maxX - minX, maxY - minY);
  return true;
}

// Any two opposite corners will do: (30, 5) and (10, 20) give (10, 5), (30, 5), (30, 20), (10,
// 20), starting at the top left.
std::vector<cv::Point> BoxCorners(cv::Point a, cv::Point b) {
  const int minX = std::min(a.x, b.x), maxX = std::max(a.x, b.x);
  const int minY = std::min(a.y, b.y), maxY = std::max(a.y, b.y);
  return {{minX, minY}, {maxX, minY}, {maxX, maxY}, {minX, maxY}};
}

void DrawRegion(cv::Mat& image, const Region& region) {
  cv::Rect box;
  if (!BoundingBox(region.regionPoints, &box)) return;
  DrawRegionBox(image, box);
  DrawRegionLabel(image, box, region.regionType);
}

void DrawRegionBox(cv::Mat& image, const cv::Rect& box, const cv::Scalar& colour) {
  cv::rectangle(image, box, colour, 3, cv::LINE_8, 0);
}

void DrawRegionLabel(cv::Mat& image, const cv::Rect& box, const std::string& type,
                     const cv::Scalar& colour) {
  // putText takes the text's bottom-left corner, so the letters rise from 15 pixels below the
  // box's top edge.
  cv::putText(image, type, cv::Point(box.x + 15, box.y + 15), cv::FONT_HERSHEY_PLAIN, 1.0,
              colour, 1, cv::LINE_8, false);
}

cv::Mat DrawRegions(const ImageGrid& grid, const ImageAnnotation& annotation) {
  cv::Mat image;
  grid.canvas.copyTo(image);
  if (image.empty()) return image;
  for (const Region& region : annotation.regions) DrawRegion(image, region);
  return image;
}

}  // namespace veld
