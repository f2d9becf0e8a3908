// The floor of OpenXML, as a process of its own: TinyXML's own LoadFile of
// each file named on the command line into a fresh TiXmlDocument, kept, as
// the tool's read lands in memory it never had; prints the milliseconds of
// each as a JSON list. veld_openxml_end_to_end runs it beside the tool.
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include <tinyxml.h>

int main(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  std::vector<std::unique_ptr<TiXmlDocument>> kept;
  std::printf("[");
  for (int i = 1; i < argc; ++i) {
    const Clock::time_point start = Clock::now();
    kept.push_back(std::make_unique<TiXmlDocument>());
    if (!kept.back()->LoadFile(argv[i])) return 1;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf("%s%.3f", i == 1 ? "" : ", ", ms);
  }
  std::printf("]\n");
  return 0;
}
