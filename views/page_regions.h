// The regions of one page as the page view shows and hits them: in that
// page's own pixels, and only those the split gives to that page.
#ifndef VELD_VIEWS_PAGE_REGIONS_H_
#define VELD_VIEWS_PAGE_REGIONS_H_

#include <vector>

#include <opencv2/core.hpp>

#include "model/records.h"

namespace veld {

// One region of the canvas, converted into the pixels of its page.
struct PageRegion {
  int position = -1;  // its position among the canvas regions
  Region region;      // its type and id, its points in image pixels
};

// The regions of `canvasAnnotation` that go to page `page` of `grid`, in
// canvas order, with the image points a save would write for them
// (RegionPointsInImage). None for a page the grid does not hold.
std::vector<PageRegion> RegionsOnPage(const ImageAnnotation& canvasAnnotation,
                                      const ImageGrid& grid, int page);

// Position among the canvas regions of the first of `regions` whose bounding
// box strictly contains image pixel `at`, as on the canvas: a click on a
// box's border hits nothing. -1 when none is hit.
int FindPageRegionAt(cv::Point at, const std::vector<PageRegion>& regions);

// The four corners, clockwise from the top-left, of the box that clicks at
// image pixels `first` and `second` mark on a page of `imageSize`: `second`
// is taken to the page's nearest pixel. Fails (false, *corners untouched)
// when `first` lies off the page, or when the box is less than 2 pixels wide
// or high, which no click could select.
bool MarkPageBox(cv::Point first, cv::Point second, cv::Size imageSize,
                 std::vector<cv::Point>* corners);

}  // namespace veld

#endif  // VELD_VIEWS_PAGE_REGIONS_H_
