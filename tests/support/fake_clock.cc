#include "tests/support/fake_clock.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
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
  // libfaketime's shared state: a count of clock readings, zero to begin with.
  bool sized = ::ftruncate(memory, sizeof(std::uint64_t)) == 0;
  ::close(memory);
  return sized;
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
