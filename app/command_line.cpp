/*
 * Sorts the program's arguments into a CommandLine of options, a job folder, annotation files and
 * images. ParseCommandLine first takes out --review with its two arguments and puts the job folder
 * back as a plain argument, then goes through the rest once and last checks the combination.
 * Problems come back as an error action with a message; nothing is printed here. UsageText
 * describes the same options in words and has to change along with them.
 */
#include "app/command_line.h"

#include "commands/convert_command.h"
#include "formats/annotation_sniff.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <filesystem>

namespace veld {

bool IsAnnotationFileName(const std::string& path) {
  static const std::string kSuffix = ".xml";
  // Keeps the backward comparison inside path and refuses a bare ".xml", which has no name before
  // the suffix. Case does not matter: "page.XML" passes.
  if (path.size() <= kSuffix.size()) return false;
  return std::equal(kSuffix.rbegin(), kSuffix.rend(), path.rbegin(), [](char a, char b) {
    return a == std::tolower(static_cast<unsigned char>(b));
  });
}

// Errors about --review return at once. One found in the loop does not end it, so a later --help
// or --version still wins, and the message of the first error is kept over those of later ones.
CommandLine ParseCommandLine(const std::vector<std::string>& given) {
  CommandLine command;
  // --review takes the two arguments after it; the other is the job folder.
  std::vector<std::string> arguments = given;
  // Options end at "--", so a --review after it is left for the loop as a file name.
  const auto end = std::find(arguments.begin(), arguments.end(), "--");
  const auto review = std::find(arguments.begin(), end, "--review");
  if (review != end) {
    // The distance counts --review itself, so 3 is the least that holds both its arguments before
    // the "--" or the end.
    if (end - review < 3) {
      command.action = CommandLine::Action::kError;
      command.error = "--review needs a REFERENCE and a job folder";
      return command;
    }
    command.reviewReference = review[1];
    // A copy, as the erase below shifts the elements and invalidates the iterators.
    const std::string other = review[2];
    arguments.erase(review, review + 3);
    // The error_code form reports instead of throwing; a path that cannot be examined counts as no
    // folder.
    if (std::error_code ignored; !std::filesystem::is_directory(other, ignored)) {
      command.action = CommandLine::Action::kError;
      command.error = "--review needs a job folder to review: " + other;
      return command;
    }
    // From here it is treated like a folder the user typed: "--review ref job" leaves just "job",
    // and the later check that a folder is given alone covers reviews too.
    arguments.push_back(other);
  }
  std::vector<std::string> folders;
  // Cleared by the first "--"; after that no argument is read as an option, and a second "--" is a
  // file name. A lone "-" is too short for an option and is sorted as a file either way.
  bool options = true;
  bool typesNext = false;
  for (const std::string& argument : arguments) {
    // Tested before everything else, so the argument after --types is its value even when it looks
    // like an option.
    if (typesNext) {
      typesNext = false;
      command.types = argument;
      if (argument != "doclaynet" && argument != "seventeen" &&
          command.action != CommandLine::Action::kError) {
        command.action = CommandLine::Action::kError;
        command.error = "--types must be doclaynet or seventeen";
      }
    } else if (options && argument == "--types") {
      typesNext = true;
    } else if (options && argument == "--") {
      options = false;
    } else if (options && (argument == "--help" || argument == "-h")) {
      command.action = CommandLine::Action::kHelp;
      return command;
    } else if (options && argument == "--version") {
      command.action = CommandLine::Action::kVersion;
      return command;
    } else if (options && argument.size() > 1 && argument[0] == '-') {
      // Reported, not taken for a file: a mistyped option would otherwise
      // become a message about a file nobody meant.
      if (command.action != CommandLine::Action::kError) {
        command.action = CommandLine::Action::kError;
        command.error = "unknown option " + argument;
      }
    } else if (std::error_code ignored; std::filesystem::is_directory(argument, ignored)) {
      folders.push_back(argument);
    } else if (IsAnnotationFileName(argument) || StartsAsLayoutFile(argument)) {
      // A layout engine's hOCR or ALTO is an annotation file whatever its name.
      command.annotations.push_back(argument);
    } else {
      // Whatever is left counts as an image; whether it exists is not tested here.
      command.images.push_back(argument);
    }
  }
  // Here --types was the last argument. An earlier error keeps its own message.
  if (typesNext && command.action == CommandLine::Action::kOpen) {
    command.action = CommandLine::Action::kError;
    command.error = "--types needs a set: doclaynet or seventeen";
  }
  if (command.action != CommandLine::Action::kOpen) return command;
  if (!folders.empty()) {
    if (folders.size() > 1 || !command.images.empty() || !command.annotations.empty()) {
      // Which pages would be meant is not clear: none is guessed.
      command.action = CommandLine::Action::kError;
      command.error = "a job folder is given alone: " + folders.front();
      return command;
    }
    command.jobFolder = folders.front();
  }
  // Two images alone make a job; a single image, or two images with an annotation file, do not.
  command.jobOfImages = command.images.size() > 1 && command.annotations.empty();
  return command;
}

// The words convert, compare and draft have no case in ParseCommandLine, which would sort them
// among the files, so they have to be picked out before it is called.
std::string UsageText() {
  return std::string("Usage: veld [IMAGE...] [ANNOTATION...]\n")+
         "   or: veld DIR\n"
         "   or: veld --review REFERENCE DIR\n"
         "   or: veld convert --to veld|page|voc|coco|yolo --output OUT FILE...\n"
         "   or: veld compare REFERENCE OTHER [--json OUT] [--iou T] [--ignore-type]\n"
         "   or: veld draft [--to veld|page|coco] --output OUT IMAGE...\n"
         "Mark the layout regions of scanned page images as typed boxes and save\n"
         "them as one XML annotation file per image.\n"
         "\n"
         "The images (JPEG, or any format OpenCV reads) open in the order given,\n"
         "tiled into one canvas, as OpenImageFile opens them; then the annotation\n"
         "files (names ending in .xml) load onto the images they name, as OpenXML\n"
         "loads them. A file that cannot be opened is reported and the others\n"
         "still open.\n"
         "\n"
         "veld DIR opens the page images of the folder DIR (JPEG, PNG, TIFF, BMP,\n"
         "WebP) as a job, and several images given without annotation files are a\n"
         "job too: each page's regions are read from NAME.xml beside its image and\n"
         "saved there by themselves a moment after each change (autosave=false in\n"
         "the settings file turns that off; Ctrl+S saves). In the page view (Z),\n"
         "PageDown or Space shows the next page, PageUp or Backspace the one\n"
         "before, Home and End the first and the last.\n"
         "\n"
         "veld --review REFERENCE DIR opens the job DIR with the regions of the\n"
         "annotation files REFERENCE (a folder, or a list as veld compare takes it)\n"
         "drawn dashed over its pages and the places where the two disagree marked:\n"
         "missed, extra and retyped regions in the colours the title names. ] and\n"
         "[ go to the next and the previous one, Ctrl+Enter takes the reference's\n"
         "region, Ctrl+Backspace keeps the page's and marks it seen.\n"
         "\n"
         "veld convert turns annotation files of any dialect the tool reads into\n"
         "the tool's own dialect or page-content files (OUT a folder: one file per\n"
         "input), or into one COCO JSON file (OUT that file), without a window\n"
         "(veld convert --help tells more).\n"
         "\n"
         "veld compare tells how far two sets of annotation files of the same pages\n"
         "agree, by type and page, and lists where they disagree (veld compare\n"
         "--help tells more).\n"
         "veld draft drafts the regions of page images with tesseract's layout\n"
         "analysis and writes them as annotation files (veld draft --help tells\n"
         "more); in the window, D drafts the page under the pointer.\n"
         "\n"
         "Options:\n"
         "  -h, --help     print this help and end\n"
         "      --version  print the version and end\n"
         "  --types doclaynet\n"
         "                 the type dialog offers DocLayNet's 11 classes instead of\n"
         "                 the 17 types (types=doclaynet in the settings file keeps it)\n"
         "  --             the arguments after it are files, also those that start\n"
         "                 with '-'\n"
         "\n"
         "Remembered between runs: the folder each kind of file dialog used last\n"
         "(~/.config/veld/veld.conf, which also holds autosave=false, and\n"
         "snap=true to snap every box to its ink as it is marked or dragged).\n" +
         AboutLines();
}

}  // namespace veld
