// The top of each program: every way the body ends gives an exit code and, where there is
// one, a console line, and the last screen is shown.
#include "platform/program_run.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/program_end.h"
#include "tests/support/console/recording_console_device.h"

namespace talvo {
namespace {

// A body and the outcome expected of it: the exit code, and in transcript all that the console
// writes, including the newline after the line.
struct EndCase {
  const char* name;
  std::function<int()> body;
  int exitCode;
  std::string transcript;
};

// Must share the namespace of EndCase, where googletest looks it up to name the case in a failure.
void PrintTo(const EndCase& end, std::ostream* out) { *out << end.name; }

class ProgramRun : public ::testing::TestWithParam<EndCase> {};

TEST_P(ProgramRun, GivesTheExitCodeShowsTheLineAndTheLastScreen) {
  testing::RecordingConsoleDevice device;
  Console console(device);
  int code = runUntilEnd(console, GetParam().body,
                         [&console](const std::string& line) { console.writeLine(line); });
  EXPECT_EQ(code, GetParam().exitCode);
  EXPECT_EQ(device.transcript(), GetParam().transcript);
  // Has to be an ASSERT, as the check after it dereferences the screen and would be undefined
  // without one.
  ASSERT_TRUE(device.lastPresented().has_value());
  std::string line = GetParam().transcript.substr(0, GetParam().transcript.find('\n'));
  // Compares only as many characters as the line has, so the rest of the row does not matter; with
  // an empty transcript that is none.
  EXPECT_EQ(device.lastPresented()->rowText(1).substr(0, line.size()), line)
      << "the screen is shown after the line";
}

// Each kind of end needs its own path to an exit code: a returned number, a ProgramEnd with or
// without a line, an I/O error that keeps its number, and exceptions that share kUnexpectedError.
// The thrown 42 is no std::exception, so its line cannot come from what().
INSTANTIATE_TEST_SUITE_P(
    Ends, ProgramRun,
    ::testing::Values(
        EndCase{"Returns", [] { return 0; }, 0, ""},
        EndCase{"ReturnsItsExitCode", [] { return 1; }, 1, ""},
        EndCase{"EndsWithALine", []() -> int { throw ProgramEnd(1, "Please run INSTALL first"); },
                1, "Please run INSTALL first\n"},
        EndCase{"EndsWithoutALine", []() -> int { throw ProgramEnd(0); }, 0, ""},
        EndCase{"StandardIoError", []() -> int { failWithIoError(101, "writing TALVO.RPT"); }, 101,
                "Runtime error 101 at writing TALVO.RPT.\n"},
        EndCase{"UnforeseenError", []() -> int { throw std::runtime_error("a broken promise"); },
                kUnexpectedError, "Runtime error 217 at a broken promise.\n"},
        EndCase{"MemoryRunsOut", []() -> int { throw std::bad_alloc(); }, kUnexpectedError,
                "Runtime error 217 at std::bad_alloc.\n"},
        EndCase{"NotAnException", []() -> int { throw 42; }, kUnexpectedError,
                "Runtime error 217 at an unknown failure.\n"}),
    [](const auto& test) { return std::string(test.param.name); });

// The text for an end without a line is for what() alone; the console stays empty in that case.
TEST(ProgramEnd, WhatGivesTheConsoleLine) {
  EXPECT_STREQ(ProgramEnd(1, "Please run INSTALL first").what(), "Please run INSTALL first");
  EXPECT_STREQ(ProgramEnd(0).what(), "program end");
}

}  // namespace
}  // namespace talvo
