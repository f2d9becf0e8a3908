// The lock a job takes on its folder, so that two instances of the tool
// never autosave into the same files: a file in the folder that names the
// process holding it.
#ifndef VELD_COMMANDS_JOB_LOCK_H_
#define VELD_COMMANDS_JOB_LOCK_H_

#include <string>

#include "model/status.h"

namespace veld {

// The lock file's name in the job's folder. It holds "pid N", "host H" and
// "boot B" (the kernel's boot id), one a line.
inline constexpr char kJobLockName[] = ".veld.lock";

// A lock file whose content cannot be read (a holder that died between
// making it and writing it) is taken for stale once it is this old.
inline constexpr int kUnreadableLockSeconds = 60;

class JobLock {
 public:
  JobLock() = default;  // holds nothing
  ~JobLock() { Release(); }
  JobLock(JobLock&& other) noexcept;
  JobLock& operator=(JobLock&& other) noexcept;
  JobLock(const JobLock&) = delete;
  JobLock& operator=(const JobLock&) = delete;

  // Takes the lock of `folder` (a narrow path): makes its kJobLockName with
  // O_CREAT|O_EXCL and writes this process into it. A lock another process
  // holds is refused: "DIR is open in another veld (pid N)" (with "on HOST"
  // for another host, whose processes cannot be seen). A stale lock - made
  // on this host by a process that no longer runs, or before the machine
  // last started - is taken over; two processes taking over one stale lock
  // at once go one after the other (flock on it), so that one gets it.
  // Fails with the system's reason when the file cannot be made (a
  // read-only folder, none at all). A lock held already is released first.
  Status Take(const std::string& folder);

  // Removes the lock file, if it is still the one this lock made; then
  // holds nothing. Also on destruction.
  void Release();

  bool held() const { return fd_ >= 0; }
  // The lock file's path; "" while nothing is held.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;  // the lock file, kept open to know it by its inode
};

}  // namespace veld

#endif  // VELD_COMMANDS_JOB_LOCK_H_
