// The command side of opening one more page image.
#ifndef VELD_COMMANDS_OPEN_IMAGE_H_
#define VELD_COMMANDS_OPEN_IMAGE_H_

#include <string>

#include "model/document.h"
#include "model/status.h"

namespace veld {

struct OpenedImage {
  // Ok when the page is open (also when it was open already); otherwise why
  // not, and the document is unchanged.
  Status status;
  // The page of the image; -1 on failure.
  int page = -1;
  // The image was open already as that page: nothing was read or added.
  bool alreadyOpen = false;
  // "" on a clean open; the decoder's report when the image opened from
  // damaged data.
  std::string damage;
};

// Reads the image at `path` (see ReadImageFile) and appends it to `document`
// as a page without regions, named by its file name. The same file opened
// again (by canonical path) is that page: nothing is read. Every region the
// document holds stays where it is.
OpenedImage OpenPageImage(Document& document, const std::string& path);

}  // namespace veld

#endif  // VELD_COMMANDS_OPEN_IMAGE_H_
