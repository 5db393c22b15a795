#pragma once
// Runs a real program of this system the way a sysop or a scheduled job would: in a given
// directory, with parameters, extra environment variables and standard input, its standard
// output captured (a pipe, so the console writes its transcript). The program's waits run
// a thousand times faster under faketime unless realTime is asked for, so a run that shows
// the title screen or pauses does not slow the suite. With outputReaderGone the standard
// output is a pipe that nobody reads any more (a log reader that has ended, `talvo | head`);
// the program's standard error is still captured.

#include <map>
#include <string>
#include <vector>

namespace talvo::testing {

struct ProgramRun {
  int exitCode = -1;  // -1 when it did not exit normally
  std::string output;
};

ProgramRun runProgram(const std::string& binary, const std::string& directory,
                      const std::vector<std::string>& parameters = {},
                      const std::map<std::string, std::string>& environment = {},
                      const std::string& input = {}, bool realTime = false,
                      bool outputReaderGone = false);

}  // namespace talvo::testing
