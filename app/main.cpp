#include <cstdio>
#include <string>
#include <vector>

#include "annotation_xml/convert_command.h"
#include "app/cveld_app.h"

int main(int argc, char** argv) {
  // Converting needs no display: it runs before any window toolkit starts.
  if (argc > 1 && std::string(argv[1]) == "convert") {
    return veld::RunConvert(std::vector<std::string>(argv + 2, argv + argc), stdout, stderr);
  }
  veld::CVELDApp app(argc, argv);
  app.InitInstance();
  return 0;
}
