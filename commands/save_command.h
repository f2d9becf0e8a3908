// The workspace side of saving: what happens before the user is asked where
// each image's file goes.
#ifndef VELD_COMMANDS_SAVE_COMMAND_H_
#define VELD_COMMANDS_SAVE_COMMAND_H_

#include <string>

#include "workspace/workspace.h"

namespace veld {

// Rebuilds annotations from the canvas regions, one per opened image in image
// pixels, numbers the regions of each image from "0", and empties the grid.
// The canvas regions themselves stay as they are.
void PrepareSave(Workspace& workspace);

// Whether saving to `path` (a narrow path; a symbolic link is followed) would
// replace a file that is not of the tool's own dialect: an existing regular
// file that IsOwnDialectFile does not take, such as an empty file, other XML,
// a polygon-dialect file (whose masks, metadata and deleted objects the tool
// never reads), or one that cannot be read. Replacing such a file loses what
// it holds, so the user is asked first. False when nothing is there, for what
// is no regular file (the writer refuses those) and for a file of the own
// dialect: saving back over the file that was opened is the everyday case.
bool ReplacesForeignFile(const std::string& path);

// Whether saving a page-content file to `path` would replace a file other
// than `pageBase`, the document its regions came from ("" for none), which a
// save edits and keeps: an existing regular file of any other content.
bool ReplacesOtherThanPageBase(const std::string& path, const std::string& pageBase);

}  // namespace veld

#endif  // VELD_COMMANDS_SAVE_COMMAND_H_
