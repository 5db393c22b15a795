#pragma once
// A whole Platform of doubles for in-process tests: the real file layer in a scratch
// directory behind the fault-injecting wrapper, a console on the recording device, and the
// recording graphics double.

#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/files/posix_dos_files.h"
#include "platform/platform.h"
#include "tests/support/console/recording_console_device.h"
#include "tests/support/files/fault_injecting_files.h"
#include "tests/support/files/scratch_directory.h"
#include "tests/support/graphics/recording_graphics.h"

namespace talvo::testing {

class TestPlatform {
 public:
  explicit TestPlatform(std::vector<std::string> parameters = {});

  ScratchDirectory directory;  // GT's main directory of the run
  PosixDosFiles diskFiles;
  FaultInjectingFiles files;
  RecordingConsoleDevice device;
  Console console;
  RecordingGraphics graphics;
  Platform platform;
  std::vector<std::string> notices;  // the lines the run left for standard error

  const VirtualScreen& screen() const { return console.screen(); }
};

}  // namespace talvo::testing
