// "veld draft": drafts of page images from tesseract's layout analysis,
// written as annotation files, for batches, with no display and no window.
#ifndef VELD_COMMANDS_DRAFT_COMMAND_H_
#define VELD_COMMANDS_DRAFT_COMMAND_H_

#include <cstdio>
#include <string>
#include <vector>

namespace veld {

// Runs `veld draft [--to veld|page|coco] --output OUT [--lang L]
// [--level block|paragraph] [--like DIR] [--jobs N] IMAGE...` with `args`
// (what follows "draft"). veld (the default) and page: OUT is a folder (made
// when missing) with OUT/<the image's stem>.xml for each image; coco: OUT is
// the one file for all images, written only at the end. --like fits the
// draft to the annotation files of DIR with their images beside them
// (FitDraftStyle). Pages are drafted by --jobs workers (default: the cores),
// one engine each; outputs and messages come in the order of the images.
// Each image that cannot be read, drafted or written gets a line on `err`
// ("veld draft: IMAGE: reason") and the batch goes on; no file is left half
// written (each replaces its path whole or not at all). Progress goes to
// `err` when it is a terminal, a summary line to `out` at the end.
// Returns 0 when every image was drafted, 1 when any failed or the engine
// cannot start (a missing traineddata, named), 2 for a wrong command line
// (with its usage on `err`). `--help` prints the usage and returns 0.
int RunDraft(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace veld

#endif  // VELD_COMMANDS_DRAFT_COMMAND_H_
