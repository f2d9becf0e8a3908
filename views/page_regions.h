// The regions of one page as the page view hits and marks them: in that
// page's own pixels.
#ifndef VELD_VIEWS_PAGE_REGIONS_H_
#define VELD_VIEWS_PAGE_REGIONS_H_

#include <vector>

#include <opencv2/core.hpp>

#include "model/records.h"

namespace veld {

// Position of the first of `regions` (a page's, in its pixels) whose
// bounding box strictly contains image pixel `at`, as on the canvas: a click
// on a box's border hits nothing. -1 when none is hit.
int FindPageRegionAt(cv::Point at, const std::vector<Region>& regions);

// The four corners, clockwise from the top-left, of the box that clicks at
// image pixels `first` and `second` mark on a page of `imageSize`: `second`
// is taken to the page's nearest pixel. Fails (false, *corners untouched)
// when `first` lies off the page, or when the box is less than 2 pixels wide
// or high, which no click could select.
bool MarkPageBox(cv::Point first, cv::Point second, cv::Size imageSize,
                 std::vector<cv::Point>* corners);

}  // namespace veld

#endif  // VELD_VIEWS_PAGE_REGIONS_H_
