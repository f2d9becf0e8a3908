// "veld compare": how far two sets of annotation files of the same pages
// agree, as figures and a list of disagreements, with no display and no
// window.
#ifndef VELD_COMMANDS_COMPARE_COMMAND_H_
#define VELD_COMMANDS_COMPARE_COMMAND_H_

#include <cstdio>
#include <string>
#include <vector>

namespace veld {

// Runs `veld compare REFERENCE OTHER [--json OUT] [--iou T] [--ignore-type]`
// with `args` (what follows "compare"). Each side is read by
// ReadComparison; the regions are matched page by page (ScorePages, IoU T
// for the disagreements, 0.5 when not given) and the table of the figures
// goes to `out`, with the pages of the lowest F1 first, and the JSON of
// AgreementJson to OUT. Files that cannot be read get a line each on `err`
// and count as absent.
// Returns 0 when it compared, 1 when it compared but some file could not be
// read, or could not compare at all (a side missing, two files for one image,
// a reference without annotation files, OUT not written or one of the files
// read, by identity, so that no input is ever replaced: the reason on
// `err`), 2 for a command line that is wrong (with its usage on `err`).
// `--help` (or -h) prints the usage and the options to `out` and returns 0.
int RunCompare(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace veld

#endif  // VELD_COMMANDS_COMPARE_COMMAND_H_
