#pragma once
// Every way a program of this system ends before its normal end travels as one exception,
// caught only at the top of each program (runUntilEnd, for runTalvo and runInstall).
// Nothing else calls exit().

#include <exception>
#include <string>
#include <string_view>

namespace talvo {

class ProgramEnd : public std::exception {
 public:
  // consoleLine, when not empty, is written as a line by the top before it returns exitCode.
  // notice, when not empty, says the same for standard error once the terminal is given
  // back: what is wrong and what to do, kHereMark standing for GT's directory.
  explicit ProgramEnd(int exitCode, std::string consoleLine = {}, std::string notice = {})
      : exitCode_(exitCode), consoleLine_(std::move(consoleLine)), notice_(std::move(notice)) {}
  int exitCode() const { return exitCode_; }
  const std::string& consoleLine() const { return consoleLine_; }
  const std::string& notice() const { return notice_; }
  // The console line; "program end" for an end without one.
  const char* what() const noexcept override {
    return consoleLine_.empty() ? "program end" : consoleLine_.c_str();
  }

 private:
  int exitCode_;
  std::string consoleLine_;
  std::string notice_;
};

// Where a notice names GT's directory: "no TALVO.CFG in {dir}: run talvo-install there first".
inline constexpr std::string_view kHereMark = "{dir}";

// The notice with the directory in place of kHereMark, and after it, when a root run acts
// as the board's account, that account: "/srv/gt as gt".
std::string noticeIn(std::string notice, const std::string& directory);

// The account a root run acts as (the owner of GT's directory), for the notices; empty for
// a run as its own user. Set once, before any file is opened.
void setAccountActedAs(std::string account);
const std::string& accountActedAs();

// Error numbers of the standard I/O error that are not errno values.
inline constexpr int kShortReadError = 100;   // a read got fewer bytes than a record
inline constexpr int kShortWriteError = 101;  // a write could not write them all (disk full)

// The standard I/O error: ends the program with the line "Runtime error N at PLACE." and
// exit code N. place says what failed in a sysop's words, e.g. "reading USER.CTL"; the
// notice: "reading USER.CTL in /srv/gt failed: Input/output error (runtime error 5)".
[[noreturn]] void failWithIoError(int errorNumber, const std::string& place);

// The text of that line, for tests and for the top of each program.
std::string ioErrorLine(int errorNumber, const std::string& place);
std::string ioErrorNotice(int errorNumber, const std::string& place);

}  // namespace talvo
