/*
 * Forks children for tests and installs a system call filter. One function takes the child's
 * report through a pipe and then its exit status; another returns the pid at once and leaves the
 * waiting to the caller. The filter stays with the process that installs it, so a test that must
 * not keep it calls it inside a child's body.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace veld::testing {

ChildEnd RunInChild(const std::function<std::string()>& body) {
  ChildEnd end;
  int fds[2];
  if (pipe(fds) != 0) return end;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const std::string report = body();
    std::size_t done = 0;
    while (done < report.size()) {
      const ssize_t wrote = write(fds[1], report.data() + done, report.size() - done);
      if (wrote <= 0) break;
      done += static_cast<std::size_t>(wrote);
    }
    // Skips exit handlers and the flushing of stdio buffers, which the child has copied from the
    // test process.
    _exit(0);
  }
  // While the parent held a write end, the read loop below would never see the end of the pipe.
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return end;
  }
  char buffer[4096];
  ssize_t got;
  // Reading comes before waitpid: a child with a report larger than the pipe holds would block in
  // write and never end.
  while ((got = read(fds[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
    if (got > 0) end.report.append(buffer, static_cast<std::size_t>(got));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  end.exited = WIFEXITED(status);
  end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return end;
}

pid_t StartChild(const std::function<void()>& body, int started) {
  const pid_t pid = fork();
  if (pid == 0) {
    const char byte = 1;
    if (write(started, &byte, 1) != 1) _exit(2);
    body();
    _exit(0);
  }
  return pid;
}

bool RefuseUnnamedFiles() {
#if defined(__x86_64__)
  constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#else
  return false;
#endif
#if defined(__x86_64__) || defined(__aarch64__)
  // O_TMPFILE includes O_DIRECTORY; its own bit is the rest. The flags are
  // the third argument of openat, which glibc's open() calls.
  constexpr unsigned kUnnamedBit = O_TMPFILE & ~O_DIRECTORY;
  // Jump counts are instructions to skip. Another architecture is allowed at once, as its call
  // numbers differ; a call other than openat skips 3, to the last line, which allows it; openat
  // without the bit skips 1, to the same line.
  struct sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[2])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kUnnamedBit, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]),
                               filter};
  // Without privileges the kernel takes a filter only after no_new_privs is set, so this order
  // matters.
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#endif
}

}  // namespace veld::testing
