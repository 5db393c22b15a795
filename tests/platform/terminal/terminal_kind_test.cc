// What kind of terminal the output is: the one answer the text console, the title's
// graphics and talvo-users' table all follow.
#include "platform/terminal/terminal_kind.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

namespace talvo {
namespace {

struct KindCase {
  const char* name;
  bool isATerminal;
  Environment environment;
  TerminalKind kind;
};

void PrintTo(const KindCase& c, std::ostream* out) { *out << c.name; }

class TerminalKindOf : public ::testing::TestWithParam<KindCase> {};

TEST_P(TerminalKindOf, FollowsTheOutputAndTheEnvironment) {
  EXPECT_EQ(terminalKindOf(GetParam().isATerminal, GetParam().environment), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminalKindOf,
    ::testing::Values(
        // No terminal to draw on: a pipe or file, and a terminal whose TERM says nothing.
        KindCase{"Pipe", false, {{"TERM", "xterm-256color"}}, TerminalKind::kNone},
        KindCase{"PipeWithColourTerm",
                 false,
                 {{"TERM", "xterm"}, {"COLORTERM", "truecolor"}},
                 TerminalKind::kNone},
        KindCase{"TermUnset", true, {}, TerminalKind::kNone},
        KindCase{"TermEmpty", true, {{"TERM", ""}}, TerminalKind::kNone},
        KindCase{
            "TermUnsetWithColourTerm", true, {{"COLORTERM", "truecolor"}}, TerminalKind::kNone},
        KindCase{"Dumb", true, {{"TERM", "dumb"}}, TerminalKind::kNone},
        KindCase{"DumbWithColourTerm",
                 true,
                 {{"TERM", "dumb"}, {"COLORTERM", "truecolor"}},
                 TerminalKind::kNone},
        // Colour terminals: by name, by family, in any case, or by COLORTERM.
        KindCase{"Xterm", true, {{"TERM", "xterm"}}, TerminalKind::kColour},
        KindCase{"Tmux256", true, {{"TERM", "tmux-256color"}}, TerminalKind::kColour},
        KindCase{"Screen", true, {{"TERM", "screen"}}, TerminalKind::kColour},
        KindCase{"LinuxConsole", true, {{"TERM", "linux"}}, TerminalKind::kColour},
        KindCase{"UpperCase", true, {{"TERM", "XTERM-256COLOR"}}, TerminalKind::kColour},
        KindCase{"AnyColourName", true, {{"TERM", "vt525-colour"}}, TerminalKind::kColour},
        KindCase{"ColourTermSet",
                 true,
                 {{"TERM", "vt220"}, {"COLORTERM", "truecolor"}},
                 TerminalKind::kColour},
        KindCase{"EmptyNoColor",
                 true,
                 {{"TERM", "xterm-256color"}, {"NO_COLOR", ""}},
                 TerminalKind::kColour},
        // Monochrome: a terminal of no colour family, a mono TERM, or NO_COLOR over all else.
        KindCase{"Vt100", true, {{"TERM", "vt100"}}, TerminalKind::kMonochrome},
        KindCase{"XtermMono", true, {{"TERM", "xterm-mono"}}, TerminalKind::kMonochrome},
        KindCase{"XtermM", true, {{"TERM", "xterm-m"}}, TerminalKind::kMonochrome},
        KindCase{"EmptyColourTerm",
                 true,
                 {{"TERM", "vt100"}, {"COLORTERM", ""}},
                 TerminalKind::kMonochrome},
        KindCase{"NoColor",
                 true,
                 {{"TERM", "xterm-256color"}, {"NO_COLOR", "1"}},
                 TerminalKind::kMonochrome},
        KindCase{"NoColorOverColourTerm",
                 true,
                 {{"TERM", "xterm"}, {"NO_COLOR", "1"}, {"COLORTERM", "truecolor"}},
                 TerminalKind::kMonochrome}),
    [](const auto& test) { return std::string(test.param.name); });

// A value may hold '=' itself: only the first one ends the name.
TEST(EnvironmentOfThisProcess, KeepsEveryVariableWithItsWholeValue) {
  ASSERT_EQ(::setenv("TALVO_KIND_TEST", "a=b=", 1), 0);
  ASSERT_EQ(::setenv("TALVO_KIND_TEST_EMPTY", "", 1), 0);
  Environment environment = environmentOfThisProcess();
  ::unsetenv("TALVO_KIND_TEST");
  ::unsetenv("TALVO_KIND_TEST_EMPTY");
  EXPECT_EQ(environment["TALVO_KIND_TEST"], "a=b=");
  ASSERT_TRUE(environment.contains("TALVO_KIND_TEST_EMPTY"));
  EXPECT_EQ(environment["TALVO_KIND_TEST_EMPTY"], "");
}

}  // namespace
}  // namespace talvo
