// The real talvo, talvo-install and talvo-users asked for their usage or version in a GT main
// directory: the text on standard output, exit code 0, at once, and not one file created or
// changed. Every other parameter still does what it did: talvo shows it as not recognised and runs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>
#include <string>

#include "enforcer/command_line.h"
#include "tests/support/files/scratch_directory.h"
#include "tests/support/run_program.h"

namespace talvo::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The sample GT directory in automatic mode, with a drop file naming an offender, so that a
// batch run or a quick-mode run would change USER.CTL at once.
void fillGtDirectory(const ScratchDirectory& dir) {
  // TALVO_SOURCE_DIR comes from the build, so the sample is found whatever directory the test runs
  // in.
  std::string sample = std::string(TALVO_SOURCE_DIR) + "/sample/";
  for (const char* name : {"TALVO.CFG", "USER.CTL", "GTUSER.BBS"})
    fs::copy_file(sample + name, dir.pathOf(name));
}

// What counts as a change to a file. The time is compared as well as the bytes, so a file
// rewritten with the same contents is noticed too.
struct FileState {
  std::string bytes;
  long long modified;  // nanoseconds
  unsigned mode;
  friend bool operator==(const FileState&, const FileState&) = default;
};

// Keyed by name, so comparing two of these maps also finds files that were added or removed.
std::map<std::string, FileState> stateOf(const ScratchDirectory& dir) {
  std::map<std::string, FileState> files;
  for (const auto& name : dir.names()) {
    struct stat info {};
    stat(dir.pathOf(name).c_str(), &info);
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2,000,000,005. The LL suffix
    // makes the product at least 64 bits wide.
    files[name] = {dir.readFile(name), info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec,
                   static_cast<unsigned>(info.st_mode)};
  }
  return files;
}

// What one run left behind. An exitCode of -1 means that no normal exit was seen.
struct Answer {
  int exitCode = -1;
  std::string out, err;
  std::chrono::milliseconds took{};
};

// Runs in real time (no faketime), so a title or the five-second pause would show in took.
Answer runWithOutputs(const std::string& binary, const ScratchDirectory& dir,
                      const std::string& parameter, const std::string& stdoutTarget = {}) {
  // The redirected output gets a directory of its own; inside dir it would show up in stateOf as a
  // created file.
  ScratchDirectory outputs;
  std::string out = stdoutTarget.empty() ? outputs.pathOf("out") : stdoutTarget;
  // The single quotes keep the shell from treating "/?" as a file name pattern. Both the current
  // directory and GTPATH point to dir, and the empty input means that a program waiting for a key
  // meets the end of input instead of hanging the test.
  std::string command = "cd '" + dir.path() + "' && GTPATH='" + dir.path() + "' '" + binary +
                        "' '" + parameter + "' >'" + out + "' 2>'" + outputs.pathOf("err") +
                        "' </dev/null";
  // The steady clock is not moved by changes to the system time, which could otherwise spoil the
  // measured span.
  auto start = std::chrono::steady_clock::now();
  int status = std::system(command.c_str());
  Answer answer;
  answer.took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  // std::system gives a wait status, not an exit code: on Linux an exit with 1 arrives as 256, and
  // WEXITSTATUS takes the 1 out of it.
  answer.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // With a target given by the caller there is no "out" file to read, and answer.out stays empty.
  if (stdoutTarget.empty()) answer.out = outputs.readFile("out");
  answer.err = outputs.readFile("err");
  return answer;
}

// One case: the program's name for messages, the path of its binary, the parameter, and the
// expected first line with its line end.
struct Request {
  const char* program;
  const char* binary;
  const char* parameter;
  std::string firstLine;
};

// GoogleTest finds this function by the type of its argument and uses it to describe the case in
// its messages.
void PrintTo(const Request& c, std::ostream* out) { *out << c.program << " " << c.parameter; }

class AnInformationRequest : public ::testing::TestWithParam<Request> {};

TEST_P(AnInformationRequest, AnswersOnStandardOutputAtOnceAndChangesNothing) {
  ScratchDirectory dir;
  fillGtDirectory(dir);
  // Taken after the sample files are in place, so that only the program's own changes can differ.
  auto before = stateOf(dir);
  auto answer = runWithOutputs(GetParam().binary, dir, GetParam().parameter);
  EXPECT_EQ(answer.exitCode, 0) << answer.err;
  // The + 1 includes the line end. Output without one gives npos + 1, which is 0, so the first
  // line counts as empty and the test fails.
  EXPECT_EQ(answer.out.substr(0, answer.out.find('\n') + 1), GetParam().firstLine);
  // The escape character starts terminal control sequences, so its absence shows that no screen
  // was set up.
  EXPECT_EQ(answer.out.find('\x1b'), std::string::npos) << "no screen, no title: plain text";
  EXPECT_EQ(answer.err, "");
  // Two seconds leave room for a slow start and still lie below the shorter of the two waits.
  EXPECT_LT(answer.took, 2000ms) << "no title (3 s) and no pause (5 s)";
  // Comparing inside EXPECT_TRUE keeps the bytes of whole files out of a failure message.
  EXPECT_TRUE(stateOf(dir) == before) << "a file was created or changed";
}

// Starts with the space that follows the name: for a version 1.2, "talvo" + kVersionLine is "talvo
// 1.2\n".
const std::string kVersionLine = std::string(" ") + TALVO_PROJECT_VERSION + "\n";

INSTANTIATE_TEST_SUITE_P(
    EveryProgram, AnInformationRequest,
    ::testing::Values(
        Request{"talvo", TALVO_BINARY, "--help", "Usage: talvo [--max-changes LIMIT] [Q | /Q]\n"},
        Request{"talvo", TALVO_BINARY, "-h", "Usage: talvo [--max-changes LIMIT] [Q | /Q]\n"},
        Request{"talvo", TALVO_BINARY, "/?", "Usage: talvo [--max-changes LIMIT] [Q | /Q]\n"},
        Request{"talvo", TALVO_BINARY, "--version", "talvo" + kVersionLine},
        Request{"talvo-install", TALVO_INSTALL_BINARY, "--help", "Usage: talvo-install\n"},
        Request{"talvo-install", TALVO_INSTALL_BINARY, "-h", "Usage: talvo-install\n"},
        Request{"talvo-install", TALVO_INSTALL_BINARY, "/?", "Usage: talvo-install\n"},
        Request{"talvo-install", TALVO_INSTALL_BINARY, "--version",
                "talvo-install (talvo)" + kVersionLine},
        Request{"talvo-users", TALVO_USERS_BINARY, "--help",
                "Usage: talvo-users [--file FILE] [--config FILE] [--only WHAT]\n"},
        Request{"talvo-users", TALVO_USERS_BINARY, "-h",
                "Usage: talvo-users [--file FILE] [--config FILE] [--only WHAT]\n"},
        Request{"talvo-users", TALVO_USERS_BINARY, "/?",
                "Usage: talvo-users [--file FILE] [--config FILE] [--only WHAT]\n"},
        Request{"talvo-users", TALVO_USERS_BINARY, "--version",
                "talvo-users (talvo)" + kVersionLine}));

TEST(TheUsage, NamesTheQuickModeSwitchesTheFilesAndTheManual) {
  ScratchDirectory dir;
  auto talvo = runWithOutputs(TALVO_BINARY, dir, "--help").out;
  for (const char* word :
       {" Q, /Q ", "GTPATH", "TALVO.CFG", "USER.CTL", "USER.OLX", "TALVO.RPT", "EXTALVO.RPT",
        "TALVO.BBS", "GTUSER.BBS", "talvo-install", "talvo-users", "man talvo"})
    EXPECT_NE(talvo.find(word), std::string::npos) << word;
  auto install = runWithOutputs(TALVO_INSTALL_BINARY, dir, "--help").out;
  for (const char* word : {"TALVO.cfg", "man talvo-install\n"})
    EXPECT_NE(install.find(word), std::string::npos) << word;
}

// The usage is read in a terminal of 80 columns: a longer line wraps in the middle of a word.
TEST(TheUsage, FitsAnEightyColumnTerminal) {
  ScratchDirectory dir;
  for (const char* binary : {TALVO_BINARY, TALVO_INSTALL_BINARY, TALVO_USERS_BINARY}) {
    // getline drops the line end, so size counts the visible characters: 79 pass, 80 fail.
    std::istringstream lines(runWithOutputs(binary, dir, "--help").out);
    for (std::string line; std::getline(lines, line);)
      EXPECT_LT(line.size(), 80u) << binary << ": " << line;
  }
}

TEST(AnInformationRequest, ThatCannotBeWrittenEndsWithExitCodeOne) {
  ScratchDirectory dir;
  for (const char* binary : {TALVO_BINARY, TALVO_INSTALL_BINARY}) {
    // On Linux /dev/full can be opened but refuses writes as if the disk were full, so the error
    // shows only when the text is written out.
    auto answer = runWithOutputs(binary, dir, "--help", "/dev/full");
    EXPECT_EQ(answer.exitCode, 1) << binary;
    EXPECT_NE(answer.err.find("cannot write to standard output"), std::string::npos) << binary;
  }
}

// Near misses are no requests: talvo shows the parameter as not recognised, then a whole
// batch run (automatic mode in the sample) follows.
class ANearMiss : public ::testing::TestWithParam<const char*> {};

TEST_P(ANearMiss, IsStillShownAsNotRecognisedBeforeABatchRun) {
  ScratchDirectory dir;
  fillGtDirectory(dir);
  auto run = runProgram(TALVO_BINARY, dir.path(), {.parameters = {GetParam()}});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  // The parameter must stand directly before the line end, so a shortened or extended one would
  // not match.
  EXPECT_NE(run.output.find(std::string(" DO NOT RECONIZE THIS PARAMETER|   ") + GetParam() + "\n"),
            std::string::npos)
      << run.output;
  // This line and the two files below show that the run went on after the message instead of
  // stopping there.
  EXPECT_NE(run.output.find("TALVO NOW COMPLETE"), std::string::npos) << run.output;
  EXPECT_TRUE(dir.exists("TALVO.RPT"));
  EXPECT_TRUE(dir.exists("USER.OLX"));
}

INSTANTIATE_TEST_SUITE_P(Parameters, ANearMiss,
                         ::testing::Values("-help", "-?", "/h", "help", "-N", "-dry-run", "-Q",
                                           "/X", "B", "QUICK", "/", "-nQ"));

// An option of a Linux tool that is not one of talvo's, wherever it stands, is a mistake to
// say, not a run to start: refused with the usage, no file touched.
TEST(QuickMode, AnUnknownOptionAsParameterTwoIsRefused) {
  ScratchDirectory dir;
  fillGtDirectory(dir);
  const auto before = dir.names();
  auto userFile = dir.readFile("USER.CTL");
  auto run = runProgram(TALVO_BINARY, dir.path(),
                        {.parameters = {"Q", "--hepl"}, .environment = {{"GTPATH", dir.path()}}});
  EXPECT_EQ(run.exitCode, kUsageExitCode) << run.output;
  EXPECT_EQ(run.output.find("TALVO IN QUICK MODE"), std::string::npos) << run.output;
  EXPECT_EQ(dir.readFile("USER.CTL"), userFile);
  EXPECT_EQ(dir.names(), before);
}

// "--helpme" begins with a request but is not one. The input "A" leads through carryOutKey to
// abortSetup and exit code 0; with no input the menu would end in endOfInput and exit code 1.
TEST(TalvoInstall, WithAnyOtherParameterStillShowsItsMenu) {
  ScratchDirectory dir;
  auto run =
      runProgram(TALVO_INSTALL_BINARY, dir.path(), {.parameters = {"--helpme"}, .input = "A"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("TALVO-250 SET-UP PROGRAM"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("YOU HAVE ABORTED INSTALL PROGRAM"), std::string::npos);
}

}  // namespace
}  // namespace talvo::testing
