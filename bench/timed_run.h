#pragma once
// Runs one command as the benchmarks time it: in a directory, its standard output a pipe or
// a pseudo-terminal (80 x 25, output passed on unchanged) that the runner drains as a log
// reader or a terminal would, its standard input /dev/null or that terminal.

#include <string>
#include <vector>

namespace talvo::bench {

enum class Output { kPipe, kTerminal };

struct TimedRun {
  double seconds = 0;      // from the start to the end of the command, output drained
  long peakKilobytes = 0;  // the largest resident size of the command or its children
  std::size_t outputBytes = 0;
  std::string output;  // kept only when asked for
  int exitCode = -1;
};

// Throws std::runtime_error when the command cannot be started.
TimedRun runTimed(const std::vector<std::string>& command, const std::string& directory,
                  Output output, bool keepOutput = false);

}  // namespace talvo::bench
