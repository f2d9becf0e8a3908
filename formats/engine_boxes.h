// What the readers of layout engines' files (ALTO, hOCR) share: a block's
// box checked against its page and turned into a region.
#ifndef VELD_FORMATS_ENGINE_BOXES_H_
#define VELD_FORMATS_ENGINE_BOXES_H_

#include <string>

#include "formats/read_outcome.h"

namespace veld {

// Adds to `outcome` a region of `type` for the box from (left, top) of
// `width` x `height` pixels, its four corners clockwise from the top-left,
// when the box has a size of zero or more and lies on the page of
// `pageWidth` x `pageHeight`; counts it in leftOut.badBox otherwise. `ok`
// false (a number missing or unreadable) counts it there too.
// Whether a page of `width` x `height` pixels can be read: both above 0
// and at most kMaxCoordinate.
bool EnginePageSizeFits(double width, double height);

void AddEngineBox(bool ok, double left, double top, double width, double height, double pageWidth,
                  double pageHeight, const std::string& type, ReadOutcome* outcome);

}  // namespace veld

#endif  // VELD_FORMATS_ENGINE_BOXES_H_
