#include "commands/job_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

namespace veld {

namespace {

std::string HostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

// The id the kernel gives this start of the machine; "" where there is none.
std::string BootId() {
  std::ifstream in("/proc/sys/kernel/random/boot_id");
  std::string id;
  std::getline(in, id);
  return id;
}

struct Holder {
  long pid = 0;
  std::string host;
  std::string boot;
};

std::string ContentOf(const Holder& holder) {
  return "pid " + std::to_string(holder.pid) + "\nhost " + holder.host + "\nboot " + holder.boot +
         "\n";
}

// False when `fd` holds no lock content of a pid and a host.
bool ReadHolder(int fd, Holder* holder) {
  std::string text;
  char buffer[512];
  ssize_t got;
  while (text.size() < 4096 && (got = pread(fd, buffer, sizeof buffer, text.size())) > 0) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  std::istringstream lines(text);
  std::string key, value;
  while (lines >> key && std::getline(lines >> std::ws, value)) {
    if (key == "pid") holder->pid = std::atol(value.c_str());
    if (key == "host") holder->host = value;
    if (key == "boot") holder->boot = value;
  }
  return holder->pid > 0 && !holder->host.empty();
}

bool Runs(long pid) { return kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }

// Whether the lock in `fd` is one no running process holds.
bool Stale(int fd, const Holder& self, Holder* holder) {
  if (!ReadHolder(fd, holder)) {
    struct stat info;
    return fstat(fd, &info) == 0 && time(nullptr) - info.st_mtime > kUnreadableLockSeconds;
  }
  if (holder->host != self.host) return false;
  if (!holder->boot.empty() && !self.boot.empty() && holder->boot != self.boot) return true;
  return !Runs(holder->pid);
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

Status HeldBy(const std::string& folder, const Holder& holder, const Holder& self) {
  std::string reason = folder + " is open in another veld";
  if (holder.pid > 0) {
    reason += " (pid " + std::to_string(holder.pid);
    if (holder.host != self.host) reason += " on " + holder.host;
    reason += ")";
  }
  return Status::Refused(reason);
}

Status SystemFailure(const std::string& what, int error) {
  return Status::Error(what + ": " + std::strerror(error));
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace

JobLock::JobLock(JobLock&& other) noexcept
    : path_(std::exchange(other.path_, std::string())), fd_(std::exchange(other.fd_, -1)) {}

JobLock& JobLock::operator=(JobLock&& other) noexcept {
  if (this != &other) {
    Release();
    path_ = std::exchange(other.path_, std::string());
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Status JobLock::Take(const std::string& folder) {
  Release();
  const std::string path = folder + "/" + kJobLockName;
  const Holder self{static_cast<long>(getpid()), HostName(), BootId()};
  // A lock that goes away or is taken over between two looks is looked at
  // again; each round ends in a lock made or in one found held.
  for (int round = 0; round < 8; ++round) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      if (!WriteAll(fd, ContentOf(self))) {
        const int error = errno;
        unlink(path.c_str());
        close(fd);
        return SystemFailure("cannot write the lock file of " + folder, error);
      }
      path_ = path;
      fd_ = fd;
      return Status::Ok();
    }
    if (errno != EEXIST) return SystemFailure("cannot make the lock file in " + folder, errno);
    const int old = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (old < 0) {
      if (errno == ENOENT) continue;  // released meanwhile
      return SystemFailure("cannot read the lock file of " + folder, errno);
    }
    // While this process holds the flock, no other one takes the stale
    // lock over: it is still the file at the path when it is removed. (A
    // file system without flock goes on without it.)
    while (flock(old, LOCK_EX) != 0 && errno == EINTR) {
    }
    Holder holder;
    struct stat opened, now;
    const bool mine = fstat(old, &opened) == 0 && lstat(path.c_str(), &now) == 0 &&
                      SameFile(opened, now);
    if (mine && !Stale(old, self, &holder)) {
      close(old);
      return HeldBy(folder, holder, self);
    }
    if (mine) unlink(path.c_str());
    close(old);
  }
  return Status::Refused(folder + " is open in another veld");
}

void JobLock::Release() {
  if (fd_ < 0) return;
  struct stat made, now;
  if (fstat(fd_, &made) == 0 && lstat(path_.c_str(), &now) == 0 && SameFile(made, now)) {
    unlink(path_.c_str());
  }
  close(fd_);
  fd_ = -1;
  path_.clear();
}

}  // namespace veld
