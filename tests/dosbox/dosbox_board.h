#pragma once
// GT's side of a live GT directory, played by a small DOS program of ours under Debian's
// DOSBox with the directory as drive C:, as a sysop runs GT; and talvo run beside it. The two
// meet only through files: the DOS program says READY.FLG when it has done what it does
// before the run, waits for GO.FLG, and ends with DONE.FLG; FAILED.FLG or TIMEOUT.FLG when it
// could not. Every wait has a deadline.
//
//   DosboxBoard board(scratch, gtDirectory, "HOLDER.COM");
//   ASSERT_TRUE(board.waitFor("READY.FLG")) << board.diagnosis();

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/fake_clock.h"

namespace talvo::testing {

using namespace std::chrono_literals;

// Where the tools are, as CMake found them: empty when missing.
inline const std::string kDosbox = TALVO_DOSBOX;
inline const std::string kDosPrograms = TALVO_DOS_PROGRAMS;

// Why the DOSBox tests cannot run here (dosbox or the assembled DOS programs missing);
// empty when they can.
std::string missingTools();

// The time a step may take on a busy machine; each takes well under a second alone.
inline constexpr std::chrono::milliseconds kStepDeadline = 20s;

class DosboxBoard {
 public:
  // Starts DOSBox without window or sound: C: is gtDirectory, D: the DOS programs, and the
  // autoexec runs D:\program in C:\ and then ends DOSBox. Its configuration, home and log
  // lie in workDirectory.
  DosboxBoard(const std::string& workDirectory, const std::string& gtDirectory,
              const std::string& program);
  ~DosboxBoard();  // kills DOSBox when it still runs
  DosboxBoard(const DosboxBoard&) = delete;
  DosboxBoard& operator=(const DosboxBoard&) = delete;

  // True once the file named appears in the GT directory; false when DOSBox ended or the
  // deadline passed first.
  bool waitFor(const std::string& marker, std::chrono::milliseconds deadline = kStepDeadline);
  // Creates the file named in the GT directory, in the spelling given.
  void signal(const std::string& marker) const;
  // True once DOSBox has ended by itself.
  bool waitUntilEnded(std::chrono::milliseconds deadline = kStepDeadline);
  // What the DOS program left (DONE.FLG's bytes, or FAILED.FLG's error code) and DOSBox's
  // log: for a failure message.
  std::string diagnosis() const;

 private:
  bool ended();
  std::string gtDirectory_, logPath_, startError_;
  pid_t pid_ = -1;
  bool reaped_ = false;
};

struct TalvoOutcome {
  // -1 when killed by a signal, -2 when killed at the deadline, -3 when it did not start.
  int exitCode = -1;
  std::string output;
};

// talvo without parameters in directory, started at once and watched while it runs:
//
//   TalvoProcess talvo(gt, TalvoProcess::kRealTime);
//   ... talvo.positionIn(gt + "/USER.CTL") ...
//   TalvoOutcome outcome = talvo.finish();
class TalvoProcess {
 public:
  // Its waits a thousand times faster; kRealTime: as long as they are.
  static constexpr const char* kFast = "x1000";
  static constexpr const char* kRealTime = "";
  explicit TalvoProcess(const std::string& directory, const std::string& clockRate = kFast);
  ~TalvoProcess();  // kills talvo when it still runs
  TalvoProcess(const TalvoProcess&) = delete;
  TalvoProcess& operator=(const TalvoProcess&) = delete;

  bool running();
  // Where talvo is in the file at path (its offset in the file, as the kernel keeps it)
  // while it holds the file open; nullopt when it does not.
  std::optional<std::uint64_t> positionIn(const std::string& path) const;
  // Its exit code and output once it ended; killed when it is not through by the deadline.
  TalvoOutcome finish(std::chrono::milliseconds deadline = kStepDeadline);

 private:
  std::unique_ptr<FakeClock> clock_;
  std::string outputPath_, startError_;
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

// talvo without parameters in directory, its waits a thousand times faster; killed when it
// is not through by the deadline.
TalvoOutcome runTalvoWithin(const std::string& directory,
                            std::chrono::milliseconds deadline = kStepDeadline);

std::string readFileOrEmpty(const std::string& path);

}  // namespace talvo::testing
