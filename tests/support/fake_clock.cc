#include "tests/support/fake_clock.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace talvo::testing {

namespace {
constexpr const char* kLibrary = TALVO_LIBFAKETIME;

std::string withItem(const char* name, const std::string& item, const char* separator) {
  const char* old = std::getenv(name);
  return old && *old ? std::string(old) + separator + item : item;
}

// libfaketime's state shared by the processes of one clock, as the faketime command sets it
// up: a count of clock readings, an index into a file of times, and the clock's start on the
// real, monotonic, raw monotonic and boot clocks, each a timespec whose nanoseconds are -1
// until the first process under the clock fills it in. Left at zero, the clock would start
// at 1970 and run off the end of its range at once.
constexpr std::int64_t kUnsetStart[] = {0, 0, 0, -1, 0, -1, 0, -1, 0, -1};

// The names carry this test's process id, which no other live process has: one left with
// it was left by an earlier test process that ended without removing it.
bool makeSharedState(const std::string& semaphoreName, const std::string& sharedMemoryName) {
  ::sem_unlink(semaphoreName.c_str());
  ::shm_unlink(sharedMemoryName.c_str());
  sem_t* semaphore = ::sem_open(semaphoreName.c_str(), O_CREAT | O_EXCL, 0600, 1);
  if (semaphore == SEM_FAILED) return false;
  ::sem_close(semaphore);
  int memory = ::shm_open(sharedMemoryName.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
  if (memory < 0) return false;
  bool written = ::write(memory, kUnsetStart, sizeof kUnsetStart) == sizeof kUnsetStart;
  ::close(memory);
  return written;
}
}  // namespace

bool FakeClock::available() { return *kLibrary && ::access(kLibrary, R_OK) == 0; }

FakeClock::FakeClock(const std::string& rate) {
  static int clocks = 0;
  const std::string id = std::to_string(::getpid()) + "_" + std::to_string(clocks++);
  semaphoreName_ = "/talvo_test_faketime_sem_" + id;
  sharedMemoryName_ = "/talvo_test_faketime_shm_" + id;
  if (!available() || !makeSharedState(semaphoreName_, sharedMemoryName_)) return;
  environment_ = {// The address sanitizer wants to come first among preloaded libraries.
                  {"ASAN_OPTIONS", withItem("ASAN_OPTIONS", "verify_asan_link_order=0", ":")},
                  {"LD_PRELOAD", withItem("LD_PRELOAD", kLibrary, ":")},
                  {"FAKETIME", "+0 " + rate},
                  {"FAKETIME_SHARED", semaphoreName_ + " " + sharedMemoryName_}};
}

FakeClock::~FakeClock() {
  ::sem_unlink(semaphoreName_.c_str());
  ::shm_unlink(sharedMemoryName_.c_str());
}

}  // namespace talvo::testing
