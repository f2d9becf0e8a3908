// A draft of one page image: its regions from the layout engine, cut and
// typed by a style.
#ifndef VELD_DRAFTING_DRAFT_PAGE_H_
#define VELD_DRAFTING_DRAFT_PAGE_H_

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "drafting/draft_style.h"
#include "drafting/layout_engine.h"
#include "model/records.h"
#include "model/status.h"

namespace veld {

// The smallest side a page image must have to be drafted, in pixels.
inline constexpr int kMinDraftSide = 16;

// The draft of `image` (8-bit BGR or grey) as regions in its pixels
// (DraftRegions). Refused for an image with a side under kMinDraftSide;
// fails as LayoutEngine::Analyse does. A page without text gives no regions
// and Ok.
Status DraftImage(LayoutEngine& engine, const cv::Mat& image, const DraftStyle& style,
                  std::vector<Region>* regions);

// Reads the page image at `path` (ReadImageFile: missing, unreadable, not an
// image, larger than the tool opens each fail with the reason) and drafts
// it into *draft: the image's file name and size and the regions.
// *draft is untouched on failure.
Status DraftImageFile(LayoutEngine& engine, const std::string& path, const DraftStyle& style,
                      ImageAnnotation* draft);

}  // namespace veld

#endif  // VELD_DRAFTING_DRAFT_PAGE_H_
