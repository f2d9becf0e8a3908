// The workspace side of saving: what happens before the user is asked where
// each image's file goes.
#ifndef VELD_ANNOTATION_XML_SAVE_COMMAND_H_
#define VELD_ANNOTATION_XML_SAVE_COMMAND_H_

#include "workspace/workspace.h"

namespace veld {

// Rebuilds annotations from the canvas regions, one per opened image in image
// pixels, numbers the regions of each image from "0", and empties the grid.
// The canvas regions themselves stay as they are.
void PrepareSave(Workspace& workspace);

}  // namespace veld

#endif  // VELD_ANNOTATION_XML_SAVE_COMMAND_H_
