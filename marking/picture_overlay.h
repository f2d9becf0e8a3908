// Something drawn over the picture the marker shows, and told in its title:
// a review's reference regions and disagreements. The marker draws it after
// the regions and markers of its own.
#ifndef VELD_MARKING_PICTURE_OVERLAY_H_
#define VELD_MARKING_PICTURE_OVERLAY_H_

#include <string>

#include <opencv2/core.hpp>

#include "model/document.h"
#include "views/canvas_view.h"
#include "views/page_view.h"

namespace veld {

class PictureOverlay {
 public:
  virtual ~PictureOverlay() = default;
  // Draws onto `picture` (CV_8UC3, a copy the marker owns): the tiled
  // canvas of `document`'s pages `shown` when `view` is null, else page
  // view->page() as the page view `*view` shows it.
  virtual void DrawOver(cv::Mat& picture, const Document& document, const PageView* view,
                        const CanvasPages& shown) = 0;
  // What the title says of it after the marker's own title; "" for nothing.
  virtual std::string TitlePart(const Document& document) = 0;
};

}  // namespace veld

#endif  // VELD_MARKING_PICTURE_OVERLAY_H_
