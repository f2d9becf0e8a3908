// The reading order's part of the marker: its keys and its clicks in the
// page view (see ReadingOrderMode).
#include "marking/region_marker.h"

namespace veld {

bool RegionMarker::ToggleReadingOrder() {
  FollowPages();
  if (choosing_ || !InPageView()) return false;
  order_.Toggle();
  RedrawKeepingMarker();
  return true;
}

bool RegionMarker::PutSelectionInOrder(bool first) {
  FollowPages();
  if (choosing_ || state_ != kSelected || !SelectionIsCurrent()) return false;
  if (!ReadingOrderMode::MoveToEnd(document_, selected_.page, selected_.position, first)) {
    return false;
  }
  RedrawKeepingMarker();
  return true;
}

bool RegionMarker::OrderPageByColumns() {
  FollowPages();
  if (choosing_ || !InPageView() || !ReadingOrderMode::OrderByColumns(document_, view_->page())) {
    return false;
  }
  order_.EndChain();
  RedrawKeepingMarker();
  return true;
}

bool RegionMarker::OnOrderClick(int event, cv::Point at) {
  if (!InPageView() || !order_.shown() || event != kLeftButtonDown) return false;
  if (state_ != kIdle && state_ != kSelected) return false;  // a box is being marked
  const RegionRef hit = RegionAt(at);
  if (!hit.valid()) {
    order_.EndChain();
    return false;
  }
  order_.Click(document_, hit.page, hit.position);
  Select(hit);
  Redraw(Marker::kSelection, at, BoxOnSurface(hit));
  return true;
}

}  // namespace veld
