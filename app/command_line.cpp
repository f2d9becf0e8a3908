#include "app/command_line.h"

#include "commands/convert_command.h"

#include <algorithm>
#include <cctype>

namespace veld {

bool IsAnnotationFileName(const std::string& path) {
  static const std::string kSuffix = ".xml";
  if (path.size() <= kSuffix.size()) return false;
  return std::equal(kSuffix.rbegin(), kSuffix.rend(), path.rbegin(), [](char a, char b) {
    return a == std::tolower(static_cast<unsigned char>(b));
  });
}

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine command;
  bool options = true;
  for (const std::string& argument : arguments) {
    if (options && argument == "--") {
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
    } else if (IsAnnotationFileName(argument)) {
      command.annotations.push_back(argument);
    } else {
      command.images.push_back(argument);
    }
  }
  return command;
}

std::string UsageText() {
  return std::string("Usage: veld [IMAGE...] [ANNOTATION...]\n")+
         "   or: veld convert --to veld|page|coco --output OUT FILE...\n"
         "Mark the layout regions of scanned page images as typed boxes and save\n"
         "them as one XML annotation file per image.\n"
         "\n"
         "The images (JPEG, or any format OpenCV reads) open in the order given,\n"
         "tiled into one canvas, as OpenImageFile opens them; then the annotation\n"
         "files (names ending in .xml) load onto the images they name, as OpenXML\n"
         "loads them. A file that cannot be opened is reported and the others\n"
         "still open.\n"
         "\n"
         "veld convert turns annotation files of any dialect the tool reads into\n"
         "the tool's own dialect or page-content files (OUT a folder: one file per\n"
         "input), or into one COCO JSON file (OUT that file), without a window\n"
         "(veld convert --help tells more).\n"
         "\n"
         "Options:\n"
         "  -h, --help     print this help and end\n"
         "      --version  print the version and end\n"
         "  --             the arguments after it are files, also those that start\n"
         "                 with '-'\n"
         "\n"
         "Remembered between runs: the folder each kind of file dialog used last\n"
         "(~/.config/veld/veld.conf).\n" +
         AboutLines();
}

}  // namespace veld
