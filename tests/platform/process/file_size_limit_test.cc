// A write beyond the process's file size limit (ulimit -f) fails with EFBIG, which the
// programs show as their standard I/O error of a write, instead of killing the run.

#include "platform/process/file_size_limit.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <vector>

#include "platform/files/posix_dos_files.h"
#include "platform/files/write_error.h"
#include "tests/support/files/scratch_directory.h"

namespace talvo {
namespace {

constexpr rlim_t kLimitBytes = 1024;

// In a child, so that the limit and the signal's disposition stay there: 0 when the write
// beyond the limit failed with EFBIG after writing up to it, another code for what went wrong.
int writeBeyondTheLimit(const std::string& directory, bool letItFail) {
  if (letItFail) letWritesBeyondTheSizeLimitFail();
  const rlimit limit{kLimitBytes, kLimitBytes};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
  PosixDosFiles files(directory);
  FileHandle handle = -1;
  if (files.open("$$USER!.CTL", OpenMode::kCreateAnew, handle) != 0) return 11;
  const std::vector<std::uint8_t> bytes(4 * kLimitBytes, 'r');
  std::size_t written = 0;
  const int error = files.write(handle, bytes, written);
  files.close(handle);
  if (error != EFBIG) return 12;
  return written == kLimitBytes ? 0 : 13;
}

struct Outcome {
  bool exited = false;
  int code = -1;
  int signal = 0;
};

Outcome inAChild(const std::string& directory, bool letItFail) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(writeBeyondTheLimit(directory, letItFail));
  int status = 0;
  ::waitpid(child, &status, 0);
  return {WIFEXITED(status), WIFEXITED(status) ? WEXITSTATUS(status) : -1,
          WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

TEST(FileSizeLimit, AWriteBeyondItFailsAndTheProgramLives) {
  testing::ScratchDirectory directory;
  const Outcome outcome = inAChild(directory.path(), true);
  EXPECT_TRUE(outcome.exited) << "killed by signal " << outcome.signal;
  EXPECT_EQ(outcome.code, 0);
  EXPECT_EQ(writeErrorNumber(EFBIG), kShortWriteError);
}

// Without the call the signal's default ends the process: the test above shows the call.
TEST(FileSizeLimit, WithoutTheCallTheSignalEndsTheProcess) {
  testing::ScratchDirectory directory;
  const Outcome outcome = inAChild(directory.path(), false);
  EXPECT_FALSE(outcome.exited);
  EXPECT_EQ(outcome.signal, SIGXFSZ);
}

}  // namespace
}  // namespace talvo
