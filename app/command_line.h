// What the arguments of the program ask for: `veld [IMAGE...] [ANNOTATION...]`
// to start with files open, `veld DIR` or `veld IMAGE IMAGE...` to open a
// job, or one of the options that print and end. Plain C++: the arguments
// are read before any window system is reached, so that --help and
// --version work without a display.
#ifndef VELD_APP_COMMAND_LINE_H_
#define VELD_APP_COMMAND_LINE_H_

#include <string>
#include <vector>

namespace veld {

struct CommandLine {
  enum class Action {
    kOpen,     // start the tool, with the files below (perhaps none)
    kHelp,     // print UsageText() and end
    kVersion,  // print the version and end
    kError,    // print `error` and a hint to --help, end unsuccessfully
  };
  Action action = Action::kOpen;
  // The files as given (narrow, unchanged), each list in the order given:
  // the images open first, then the annotation files load.
  std::vector<std::string> images;
  std::vector<std::string> annotations;
  // A job (kOpen): the folder given (`veld DIR`, then no file is given), or
  // the images given when they are several and no annotation file is:
  // each page with the annotation file beside it, autosaved.
  std::string jobFolder;
  bool jobOfImages = false;
  // `veld --review REFERENCE OTHER`: the reference (a folder or a list of
  // annotation files) the job of the folder OTHER (jobFolder) is reviewed
  // against; empty for no review.
  std::string reviewReference;
  // The type set the type dialog offers in this run (`--types NAME`,
  // "doclaynet" or "seventeen"); "" for the settings file's.
  std::string types;
  // For kError: what is wrong, one line without the program's name.
  std::string error;
};

// Reads `arguments` (without the program name). A file name ending in ".xml"
// (any case) is an annotation file, every other one an image; whether the
// files exist is for the commands that open them to say. "--" ends the
// options: every later argument is a file, also one starting with "-". An
// argument that starts with "-" before that and is no option is an error.
// Options win over files: `veld a.jpg --help` prints the help. An argument
// that is a folder (as the file system says now) is a job folder; it must be
// the only file given, else it is an error.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// Whether the tool takes `path` for an annotation file rather than an image.
bool IsAnnotationFileName(const std::string& path);

// The text of --help, ending with a line end.
std::string UsageText();

}  // namespace veld

#endif  // VELD_APP_COMMAND_LINE_H_
