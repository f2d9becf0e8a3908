// The workspace side of opening one more page image.
#ifndef VELD_WORKSPACE_OPEN_IMAGE_H_
#define VELD_WORKSPACE_OPEN_IMAGE_H_

#include <string>

#include "workspace/status.h"
#include "workspace/workspace.h"

namespace veld {

// Reads the image at `path`, appends it to the grid under its file name and
// tiles the canvas anew; currentImage holds the image and imagePath its file
// name. On failure imageGrid and currentImage are unchanged and the Status
// says why; imagePath then holds `path`. Showing the canvas and resetting the
// annotation state are the caller's steps.
Status OpenImageIntoGrid(Workspace& workspace, const std::string& path);

}  // namespace veld

#endif  // VELD_WORKSPACE_OPEN_IMAGE_H_
