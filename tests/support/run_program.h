#pragma once
// Runs a real program of this system the way a sysop or a scheduled job would: in a given
// directory, its standard output captured (a pipe, so the console writes its transcript).
// What else the run has is named in RunOptions:
//   runProgram(TALVO_BINARY, dir.path(), {.parameters = {"Q"}, .input = "E"});

#include <map>
#include <string>
#include <vector>

namespace talvo::testing {

struct ProgramRun {
  int exitCode = -1;  // -1 when it did not exit normally
  std::string output;
  std::string errors;  // standard error, when RunOptions::errorsApart
};

struct RunOptions {
  std::vector<std::string> parameters = {};
  std::map<std::string, std::string> environment = {};  // set on top of the test's own
  std::string input = {};                               // the whole of standard input
  // The program's waits run a thousand times faster (a FakeClock) unless realTime is asked
  // for, so a run that shows the title screen or pauses does not slow the suite.
  bool realTime = false;
  // Standard output is a pipe that nobody reads any more (a log reader that has ended,
  // `talvo | head`); standard error is still captured.
  bool outputReaderGone = false;
  // Standard error goes to a file of its own (ProgramRun::errors) instead of with the output.
  bool errorsApart = false;
};

ProgramRun runProgram(const std::string& binary, const std::string& directory,
                      const RunOptions& options = {});

}  // namespace talvo::testing
