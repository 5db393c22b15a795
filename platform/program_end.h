#pragma once
// Every way a program of this system ends before its normal end travels as one exception,
// caught only at the top of each program (runUntilEnd, for runTalvo and runInstall).
// Nothing else calls exit().

#include <exception>
#include <string>

namespace talvo {

class ProgramEnd : public std::exception {
 public:
  // consoleLine, when not empty, is written as a line by the top before it returns exitCode.
  explicit ProgramEnd(int exitCode, std::string consoleLine = {})
      : exitCode_(exitCode), consoleLine_(std::move(consoleLine)) {}
  int exitCode() const { return exitCode_; }
  const std::string& consoleLine() const { return consoleLine_; }
  // The console line; "program end" for an end without one.
  const char* what() const noexcept override {
    return consoleLine_.empty() ? "program end" : consoleLine_.c_str();
  }

 private:
  int exitCode_;
  std::string consoleLine_;
};

// Error numbers of the standard I/O error that are not errno values.
inline constexpr int kShortReadError = 100;   // a read got fewer bytes than a record
inline constexpr int kShortWriteError = 101;  // a write could not write them all (disk full)

// The standard I/O error: ends the program with the line "Runtime error N at PLACE." and
// exit code N. place says what failed in a sysop's words, e.g. "reading USER.CTL".
[[noreturn]] void failWithIoError(int errorNumber, const std::string& place);

// The text of that line, for tests and for the top of each program.
std::string ioErrorLine(int errorNumber, const std::string& place);

}  // namespace talvo
