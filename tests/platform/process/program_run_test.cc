// The top of each program: every way the body ends gives an exit code and, where there is
// one, a console line, and the last screen is shown.
#include "platform/process/program_run.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/process/program_end.h"
#include "tests/support/console/recording_console_device.h"

namespace talvo {
namespace {

// One way for a body to end and what must come of it. The transcript is the whole text the console
// must have received, newline included, and is empty when the end has nothing to say.
struct EndCase {
  const char* name;
  std::function<int()> body;
  int exitCode;
  std::string transcript;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of EndCase;
// without it a failure would dump the bytes of the case.
void PrintTo(const EndCase& end, std::ostream* out) { *out << end.name; }

class ProgramRun : public ::testing::TestWithParam<EndCase> {};

TEST_P(ProgramRun, GivesTheExitCodeShowsTheLineAndTheLastScreen) {
  testing::RecordingConsoleDevice device;
  Console console(device);
  int code = runUntilEnd(console, GetParam().body,
                         [&console](const std::string& line) { console.writeLine(line); });
  EXPECT_EQ(code, GetParam().exitCode);
  EXPECT_EQ(device.transcript(), GetParam().transcript);
  ASSERT_TRUE(device.lastPresented().has_value());
  // The row holds no newline, so the line is cut before it. For an empty transcript find gives
  // npos, the line is empty and the comparison below holds for whatever the row contains.
  std::string line = GetParam().transcript.substr(0, GetParam().transcript.find('\n'));
  EXPECT_EQ(device.lastPresented()->rowText(1).substr(0, line.size()), line)
      << "the screen is shown after the line";
}

// The throwing lambdas state int as their result, since they would otherwise give void and not
// convert to the body's type. An I/O error keeps its own number, 101 in both code and line, while
// other exceptions, even the int 42 that has no what(), end with kUnexpectedError. The bad_alloc
// line rests on the standard library's own what() text.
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

// The notice of an end, for standard error: the program's name, the directory in place of
// its mark; none for an end that has no notice.
TEST(ProgramRunNotice, NamesTheProgramAndTheDirectory) {
  struct Case {
    std::function<int()> body;
    std::vector<std::string> notices;
  };
  // Error 5 takes the system's wording, while kShortWriteError has one of its own and shows as
  // 101. An end with a console line alone and a plain return expect no notice.
  const Case cases[] = {
      {[]() -> int {
         throw ProgramEnd(1, "Please run INSTALL first", "no TALVO.CFG in {dir}: go");
       },
       {"talvo: no TALVO.CFG in /srv/gt: go"}},
      {[]() -> int { failWithIoError(5, "reading USER.CTL"); },
       {"talvo: reading USER.CTL in /srv/gt failed: Input/output error (runtime error 5)"}},
      {[]() -> int { failWithIoError(kShortWriteError, "writing TALVO.RPT"); },
       {"talvo: writing TALVO.RPT in /srv/gt failed: the disk is full or the file size limit "
        "reached (runtime error 101)"}},
      {[]() -> int { throw std::runtime_error("a broken promise"); },
       {"talvo: the run in /srv/gt ended unforeseen: a broken promise (runtime error 217)"}},
      {[]() -> int { throw ProgramEnd(1, "a line only"); }, {}},
      {[] { return 0; }, {}},
  };
  for (const Case& c : cases) {
    testing::RecordingConsoleDevice device;
    Console console(device);
    std::vector<std::string> notices;
    // Set inside the callback, because after the run the screen has been presented in either
    // order.
    bool presentedFirst = false;
    runUntilEnd(console, c.body, [&console](const std::string& line) { console.writeLine(line); },
                {"talvo", "/srv/gt", [&](const std::string& notice) {
                   presentedFirst = device.lastPresented().has_value();
                   notices.push_back(notice);
                 }});
    EXPECT_EQ(notices, c.notices);
    // Without a notice the callback did not run and the flag is still false, so the order is
    // checked only when there is one.
    if (!notices.empty()) {
      EXPECT_TRUE(presentedFirst) << "the screen is shown before";
    }
  }
}

// An end without a line still gives what() a text, which must not reach the console: the
// EndsWithoutALine case expects an empty transcript.
TEST(ProgramEnd, WhatGivesTheConsoleLine) {
  EXPECT_STREQ(ProgramEnd(1, "Please run INSTALL first").what(), "Please run INSTALL first");
  EXPECT_STREQ(ProgramEnd(0).what(), "program end");
}

}  // namespace
}  // namespace talvo
