// The states of the mouse state machine of the image window.
#ifndef VELD_MARKING_CLICK_STATE_H_
#define VELD_MARKING_CLICK_STATE_H_

namespace veld {

enum ClickState : int {
  kIdle = 0,               // nothing selected, no corner pending
  kSelected = 1,           // a region is selected
  kRemarkPending = 2,      // the first corner of a re-mark of the selected region is set
  kNewRegionPending = 3,   // the first corner of a new region is set
};

}  // namespace veld

#endif  // VELD_MARKING_CLICK_STATE_H_
