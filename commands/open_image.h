// The workspace side of opening one more page image.
#ifndef VELD_COMMANDS_OPEN_IMAGE_H_
#define VELD_COMMANDS_OPEN_IMAGE_H_

#include <string>

#include "model/status.h"
#include "workspace/workspace.h"

namespace veld {

// Reads the image at `path` (see ReadImageFile), appends it to the grid under
// its file name and tiles the canvas anew; currentImage holds the image and
// imagePath its file name. On failure imageGrid and currentImage are
// unchanged and the Status says why, also when memory ran out on the way;
// imagePath then holds `path`. When `damage` is given, it is set as
// ReadImageFile sets it: "" on a clean open, the decoder's report when the
// image opened from damaged data. Showing the canvas and resetting the
// annotation state are the caller's steps.
Status OpenImageIntoGrid(Workspace& workspace, const std::string& path,
                         std::string* damage = nullptr);

}  // namespace veld

#endif  // VELD_COMMANDS_OPEN_IMAGE_H_
