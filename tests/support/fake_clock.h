#pragma once
// A clock of its own for a real program a test starts: libfaketime preloaded into it, so that
// its waits pass a thousand times faster ("x1000") or last longer ("x0.25"), for the program
// and what it starts, never for the test itself.
//
//   FakeClock clock("x1000");
//   for (const auto& [name, value] : clock.environment()) setenv(...);  // then exec
//
// Not through the faketime command: it names a semaphore and a shared memory object in
// /dev/shm after its own process id, creates them exclusively, and leaves them behind when
// it is killed, so on a busy machine, where process ids come round again within minutes, a
// later run could fail with "faketime: sem_open: File exists" before the program started.
// libfaketime on its own names them after the program's process id and never removes them.
// The clock sets them up as the faketime command does, under names of its own, and removes
// them when it goes.
#include <map>
#include <string>

namespace talvo::testing {

class FakeClock {
 public:
  // rate: "x1000" a thousand times faster, "x0.01" a hundred times slower.
  explicit FakeClock(const std::string& rate);
  ~FakeClock();
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  // Whether libfaketime is installed; without it a program runs in real time.
  static bool available();
  // The variables to set on top of the test's own environment; empty without libfaketime.
  const std::map<std::string, std::string>& environment() const { return environment_; }

 private:
  std::string semaphoreName_, sharedMemoryName_;
  std::map<std::string, std::string> environment_;
};

}  // namespace talvo::testing
