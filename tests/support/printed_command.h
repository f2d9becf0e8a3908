// A batch command of the tool run in-process as its main runs it, with what
// it printed on its two streams caught.
#ifndef VELD_TESTS_SUPPORT_PRINTED_COMMAND_H_
#define VELD_TESTS_SUPPORT_PRINTED_COMMAND_H_

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace veld::testing {

struct Printed {
  int exit = -1;
  std::string out, err;
};

// Runs `command` (RunConvert, RunDraft, ...) with `args` and returns its exit
// status and the text it wrote to its output and its error stream.
inline Printed RunPrinting(int (*command)(const std::vector<std::string>&, std::FILE*, std::FILE*),
                           const std::vector<std::string>& args) {
  Printed printed;
  char* out = nullptr;
  char* err = nullptr;
  std::size_t outSize = 0, errSize = 0;
  std::FILE* outStream = open_memstream(&out, &outSize);
  std::FILE* errStream = open_memstream(&err, &errSize);
  printed.exit = command(args, outStream, errStream);
  std::fclose(outStream);
  std::fclose(errStream);
  printed.out.assign(out, outSize);
  printed.err.assign(err, errSize);
  std::free(out);
  std::free(err);
  return printed;
}

}  // namespace veld::testing

#endif  // VELD_TESTS_SUPPORT_PRINTED_COMMAND_H_
