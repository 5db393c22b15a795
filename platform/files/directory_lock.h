#pragma once
// The lock that keeps the programs of this system from working in one GT directory at the
// same time: a batch run, a quick run and a save of the settings each hold it while they
// work. It is the kernel's advisory lock on the directory itself, so it needs no lock file
// and never goes stale: it is released when its holder ends, however it ends.

#include "platform/files/dos_files.h"

namespace talvo {

// The exit code of a program that gave up because another held the lock: "try again later"
// to cron and systemd.
inline constexpr int kDirectoryBusyExitCode = 75;

class DirectoryLock {
 public:
  explicit DirectoryLock(DosFiles& files) : files_(files) {}
  ~DirectoryLock() { release(); }
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  // Takes the lock, waiting up to waitMilliseconds for its holder; 0, EWOULDBLOCK when it
  // stayed taken, or another errno.
  int take(int waitMilliseconds) {
    if (held_) return 0;
    int error = files_.lockDirectory(waitMilliseconds, handle_);
    held_ = error == 0;
    return error;
  }
  void release() {
    if (held_) files_.close(handle_);
    held_ = false;
  }

 private:
  DosFiles& files_;
  FileHandle handle_ = -1;
  bool held_ = false;
};

}  // namespace talvo
