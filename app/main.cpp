/*
 * Picks what the program does from its first argument: a subcommand that runs and exits, or a
 * command line parsed for help, version, an error or opening the window. Each subcommand's return
 * value becomes the exit code. Only the open action reaches the display check and then the
 * application object.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "commands/compare_command.h"
#include "commands/convert_command.h"
#include "commands/draft_command.h"
#include "app/command_line.h"
#include "app/cveld_app.h"
#include "app/display_check.h"
#include "model/product_info.h"

int main(int argc, char** argv) {
  // Converting needs no display: it runs before any window toolkit starts.
  if (argc > 1 && std::string(argv[1]) == "convert") {
    // argv + 2 skips the program and subcommand names; with argc 2 the list is empty.
    return veld::RunConvert(std::vector<std::string>(argv + 2, argv + argc), stdout, stderr);
  }
  if (argc > 1 && std::string(argv[1]) == "compare") {
    return veld::RunCompare(std::vector<std::string>(argv + 2, argv + argc), stdout, stderr);
  }
  if (argc > 1 && std::string(argv[1]) == "draft") {
    return veld::RunDraft(std::vector<std::string>(argv + 2, argv + argc), stdout, stderr);
  }
  // The arguments are read before the application object exists: printing
  // the help or the version needs no window system.
  const veld::CommandLine command =
      veld::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (command.action) {
    case veld::CommandLine::Action::kHelp:
      std::fputs(veld::UsageText().c_str(), stdout);
      return 0;
    case veld::CommandLine::Action::kVersion:
      std::printf("veld %s\n", veld::kProductVersion);
      return 0;
    case veld::CommandLine::Action::kError:
      std::fprintf(stderr, "veld: %s\nTry 'veld --help' for more information.\n",
                   command.error.c_str());
      // A bad command line exits with 2, a display problem with 1, so scripts can tell them apart.
      return 2;
    case veld::CommandLine::Action::kOpen:
      break;
  }
  // Asked before the application object is made, so that a problem ends in a plain message.
  const std::string problem = veld::DisplayProblem();
  if (!problem.empty()) {
    std::fprintf(stderr, "veld: %s\n", problem.c_str());
    return 1;
  }
  veld::CVELDApp app(argc, argv);
  app.InitInstance(command);
  return 0;
}
