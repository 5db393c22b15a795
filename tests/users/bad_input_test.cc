// Bad input: files cut off, missing, unreadable or no files at all; and that talvo-users
// leaves every file as it found it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/users/users_fixture.h"

namespace talvo::testing {
namespace {

using Lines = std::vector<std::string>;

// Feeds talvo-users damaged or unusable files and faulty command lines, and compares exit code,
// standard output and standard error with the texts expected. The tests lay out files in the
// fixture's directory and call run() with the arguments; out, err and the log of files then hold
// what came of it. Errors injected with files.failOn() have to be in place before run(). A cut-off
// file still gives its whole records before the run ends with 2: 2 * 176 + 100 = 452 bytes hold
// two records and leave 100 over.
TEST_F(UsersTest, ACutOffUserFileShowsItsWholeRecordsAndTheBytesLeftOver) {
  std::string file = userFileOf(callersOfEachVerdict());
  directory.writeFile("USER.CTL", file.substr(0, 2 * 176 + 100));
  writeConfig();
  EXPECT_EQ(run({"--format", "csv"}), 2);
  EXPECT_EQ(outputLines().size(), 3u);  // the header and the two whole records
  EXPECT_EQ(outputLines()[2].substr(0, 13), "2,BOB BROWN,M");
  EXPECT_EQ(err.text,
            "talvo-users: USER.CTL: 100 bytes left over after record 2, not a whole record of "
            "176 bytes; the file is cut off or is no user file\n");
}

// The 881 bytes hold records 1 to 5 and one byte of record 6, so the sixth caller counts as
// present in the old file only. The exit code is 2 for the cut-off file, not the 1 that a mere
// difference gives.
TEST_F(UsersTest, ACutOffFileMakesTheChangesAnError) {
  std::string file = userFileOf(callersOfEachVerdict());
  directory.writeFile("USER.OLX", file);
  directory.writeFile("USER.CTL", file.substr(0, 5 * 176 + 1));
  EXPECT_EQ(run({"--changes"}), 2);
  EXPECT_EQ(outputLines()[0], "record 6, OLD CALLER: only in USER.OLX");
  EXPECT_EQ(err.text,
            "talvo-users: USER.CTL: 1 bytes left over after record 5, not a whole record of 176 "
            "bytes; the file is cut off or is no user file\n");
}

// The label in what only serves the test output; message leaves out the program's name and the
// line end, which the test adds.
struct UnreadableCase {
  const char* what;
  std::vector<std::string> args;
  std::string message;
};

// GoogleTest finds this overload by the argument's type and prints the label; without it a failing
// case would appear as the raw bytes of the struct.
void PrintTo(const UnreadableCase& c, std::ostream* out) { *out << c.what; }

class Unreadable : public UsersTest, public ::testing::WithParamInterface<UnreadableCase> {
 protected:
  // USER.CTL, USER.OLX and the settings are good, so a case can fail only through the file it
  // names.
  void SetUp() override {
    writeUserFile(callersOfEachVerdict());
    writeUserFile(callersOfEachVerdict(), "USER.OLX");
    writeConfig();
    // Opening a FIFO to read normally blocks until a writer comes, so a program that did not look
    // at the kind of file first would hang here.
    ASSERT_EQ(::mkfifo(directory.pathOf("PIPE.CTL").c_str(), 0600), 0);
    std::filesystem::create_directories(directory.pathOf("GT"));
    // The refusal is injected by name, because permission bits would not stop a test that runs as
    // root.
    files.failOn(FileOperation::kOpen, "LOCKED.CTL", EACCES);
    directory.writeFile("LOCKED.CTL", "");
    // Here the read fails instead of the open, so the message also has to say how many records
    // came before it: 0.
    files.failOn(FileOperation::kRead, "BAD.CTL", EIO);
    writeUserFile(callersOfEachVerdict(), "BAD.CTL");
  }
};

// Each names the file and the reason, writes nothing on standard output, and ends with 2;
// a FIFO is refused at once rather than waited on.
TEST_P(Unreadable, NamesTheFileAndTheReason) {
  EXPECT_EQ(run(GetParam().args), 2);
  EXPECT_EQ(out.text, "");
  EXPECT_EQ(err.text, "talvo-users: " + GetParam().message + "\n");
}

// The message repeats the name as it was typed: pipe.ctl reaches PIPE.CTL whatever the case of its
// letters and is still reported in small ones. The cases with --changes spoil the old file once
// and the new file once, while the other one is good.
INSTANTIATE_TEST_SUITE_P(
    Files, Unreadable,
    ::testing::Values(
        UnreadableCase{"missing", {"--file", "NONE.CTL"}, "NONE.CTL: No such file or directory"},
        UnreadableCase{"no access", {"--file", "LOCKED.CTL"}, "LOCKED.CTL: Permission denied"},
        UnreadableCase{
            "a FIFO", {"--file", "pipe.ctl"}, "pipe.ctl: not a regular file (a FIFO or a device)"},
        UnreadableCase{"a device",
                       {"--file", "/dev/null"},
                       "/dev/null: not a regular file (a FIFO or a device)"},
        UnreadableCase{"a directory", {"--file", "GT"}, "GT: Is a directory"},
        UnreadableCase{"a failing read",
                       {"--file", "BAD.CTL", "--format", "json"},
                       "BAD.CTL: reading after record 0 failed: Input/output error"},
        UnreadableCase{"old file missing",
                       {"--changes", "NONE.OLX", "USER.CTL"},
                       "NONE.OLX: No such file or directory"},
        UnreadableCase{"new file a FIFO",
                       {"--changes", "USER.OLX", "PIPE.CTL"},
                       "PIPE.CTL: not a regular file (a FIFO or a device)"},
        UnreadableCase{"settings a FIFO",
                       {"--config", "PIPE.CTL"},
                       "PIPE.CTL: not a regular file (a FIFO or a device)"}));

// A listing, a filtered one and the changes only ever open files to read them: nothing is
// written, created, renamed, erased or synced, and the directory holds what it held.
TEST_F(UsersTest, NothingIsWrittenCreatedOrLocked) {
  writeUserFile(callersOfEachVerdict());
  writeUserFile(callersOfEachVerdict(), "USER.OLX");
  writeConfig();
  const std::vector<std::string> before = directory.names();
  const std::string userFile = directory.readFile("USER.CTL");
  // The last run names a file that does not exist, and looking for it must not create it.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"--only", "changed", "--format", "json"}, {"--changes"}, {"--file", "NONE"}}) {
    // The exit codes are left unchecked, as these runs do not all end alike; only what they do to
    // the files counts here.
    run(args);
  }
  for (const FileEvent& event : files.log()) {
    if (event.operation == FileOperation::kOpen) {
      // The mode is compared as well, so an open that asks for write access fails the test even if
      // no byte is written.
      EXPECT_EQ(event.mode, OpenMode::kReadRegularFile) << event.name;
    } else {
      EXPECT_TRUE(event.operation == FileOperation::kRead ||
                  event.operation == FileOperation::kSize ||
                  event.operation == FileOperation::kClose)
          << operationName(event.operation) << " " << event.name;
    }
  }
  // The names reveal a file created, renamed or erased; the bytes of USER.CTL, compared next,
  // reveal one changed in place.
  EXPECT_EQ(directory.names(), before);
  EXPECT_EQ(directory.readFile("USER.CTL"), userFile);
}

// A read-only user file, as GT's own may be, is read like any other.
TEST_F(UsersTest, AReadOnlyUserFileIsListed) {
  writeUserFile(callersOfEachVerdict());
  writeConfig();
  directory.makeReadOnly("USER.CTL");
  directory.makeReadOnly("TALVO.CFG");
  EXPECT_EQ(run({"--only", "offenders", "--format", "csv"}), 0);
  // The header and Bob Brown, the one offender among the six callers.
  EXPECT_EQ(outputLines().size(), 2u);
}

TEST_F(UsersTest, OutputThatCannotBeWrittenIsAnError) {
  writeUserFile(callersOfEachVerdict());
  writeConfig();
  // The error is set on the output, not on a file: reading succeeds, and the exit code still has
  // to be 2.
  out.error = ENOSPC;
  EXPECT_EQ(run({"--format", "json"}), 2);
  EXPECT_EQ(err.text, "talvo-users: cannot write the output: No space left on device\n");
}

struct CommandLineCase {
  const char* what;
  std::vector<std::string> args;
  std::string message;
};

void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.what; }

class BadCommandLine : public UsersTest, public ::testing::WithParamInterface<CommandLineCase> {};

// No file is laid out at all, so a run that went on to the user file would give another message
// than the one about its arguments.
TEST_P(BadCommandLine, IsRefusedBeforeAnyFileIsOpened) {
  EXPECT_EQ(run(GetParam().args), 2);
  EXPECT_EQ(out.text, "");
  EXPECT_EQ(err.text, "talvo-users: " + GetParam().message + "; see talvo-users --help\n");
  // An empty log shows that the whole command line is checked before the first open.
  EXPECT_TRUE(files.log().empty());
}

// Both spellings of an option's value occur, as the next word and after an equals sign. --changes
// takes its file names as bare words, two or none, whereas for the list a bare word is refused.
INSTANTIATE_TEST_SUITE_P(
    Words, BadCommandLine,
    ::testing::Values(
        CommandLineCase{"unknown option", {"--all"}, "unknown option --all"},
        CommandLineCase{"no value", {"--file"}, "--file needs a value"},
        CommandLineCase{"unknown filter",
                        {"--only", "everyone"},
                        "--only takes offenders, reinstated, changed or exempt, not \"everyone\""},
        CommandLineCase{
            "unknown format", {"--format=xml"}, "--format takes table, csv or json, not \"xml\""},
        CommandLineCase{"one file to compare",
                        {"--changes", "USER.OLX"},
                        "--changes takes two files, OLD and NEW, or none"},
        CommandLineCase{"a filter on the changes",
                        {"--changes", "--only", "offenders"},
                        "--changes compares two files: --file, --config and --only are for the "
                        "list"},
        CommandLineCase{"a file without --file",
                        {"USER.CTL"},
                        "unexpected \"USER.CTL\" (a user file goes after --file)"}));

TEST_F(UsersTest, HelpAndVersionOpenNothing) {
  EXPECT_EQ(run({"--help"}), 0);
  EXPECT_EQ(out.text.substr(0, 19), "Usage: talvo-users ");
  // Walks the help text line by line: start is the line's first byte and end its newline, so end -
  // start is the length without the newline, at most 79.
  for (std::size_t start = 0, end; (end = out.text.find('\n', start)) != std::string::npos;
       start = end + 1)
    EXPECT_LT(end - start, 80u) << out.text.substr(start, end - start);
  // --version wins over the filter: with no settings in the directory, --only offenders alone
  // would end with 2.
  EXPECT_EQ(run({"--only", "offenders", "--version"}), 0);
  EXPECT_EQ(out.text.substr(0, 20), "talvo-users (talvo) ");
  EXPECT_TRUE(files.log().empty());
}

}  // namespace
}  // namespace talvo::testing
