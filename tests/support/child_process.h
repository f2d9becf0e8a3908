// Running a piece of a test in a child process of its own: for what may end
// the process (a signal), what must not touch the test process (a signal
// disposition, a system call filter), or what the test kills on purpose.
#ifndef VELD_TESTS_SUPPORT_CHILD_PROCESS_H_
#define VELD_TESTS_SUPPORT_CHILD_PROCESS_H_

#include <sys/types.h>

#include <functional>
#include <string>

namespace veld::testing {

struct ChildEnd {
  bool exited = false;  // ended by returning from its body
  int signal = 0;       // the signal that ended it, else 0
  std::string report;   // what the body returned, when it returned
};

// Runs `body` in a forked child and waits for it. The child ends with
// _exit() right after `body`, so nothing of the test runs twice.
ChildEnd RunInChild(const std::function<std::string()>& body);

// Forks a child that runs `body` and then ends; returns its pid at once.
// Before `body` starts, the child writes one byte to `started` (a pipe's
// write end), so that the parent can wait until the body is under way.
pid_t StartChild(const std::function<void()>& body, int started);

// For the calling process and its children from then on: every open() with
// O_TMPFILE fails with EOPNOTSUPP, as on a file system that cannot make
// unnamed files. False when no filter could be installed here.
bool RefuseUnnamedFiles();

}  // namespace veld::testing

#endif  // VELD_TESTS_SUPPORT_CHILD_PROCESS_H_
