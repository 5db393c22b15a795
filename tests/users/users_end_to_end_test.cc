// talvo-users as a sysop meets it, on a copy of the sample GT main directory: the real
// program through a pipe, beside a real automatic run of talvo. The preview before the run,
// the run itself and --changes after it must agree on every caller.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "rules/user_record.h"
#include "tests/support/files/scratch_directory.h"
#include "tests/support/gt_files.h"
#include "tests/support/run_program.h"
#include "tests/support/skip.h"
#include "tests/support/terminal/tmux_session.h"
#include "tests/users/json_reader.h"

namespace talvo::testing {
namespace {

// Record number -> "old level>new level".
using LevelChanges = std::map<int, std::string>;

// A line that does not parse is reported and left out, so the result may be shorter than the
// output. The check is an EXPECT because GoogleTest's ASSERT macros work only in functions
// returning void.
std::vector<JsonValue> jsonLines(const std::string& output) {
  std::vector<JsonValue> values;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    // Without a final line end, end is npos and the length is far too large; substr then stops at
    // the end of the output.
    std::string line = output.substr(start, end - start);
    std::optional<JsonValue> value = JsonReader::parse(line);
    EXPECT_TRUE(value.has_value()) << "not JSON: " << line;
    if (value) values.push_back(*value);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return values;
}

// The records whose access level differs between two user files, as the bytes say.
LevelChanges levelChangesOnDisk(const std::string& before, const std::string& after) {
  // The loop is bounded by the older file alone, so the newer one must hold at least as many whole
  // records.
  LevelChanges changes;
  for (std::size_t at = 0; at + kUserRecordSize <= before.size(); at += kUserRecordSize) {
    char old = before[at + kAccessLevelOffset], now = after[at + kAccessLevelOffset];
    // Records count from 1. With records of 176 bytes, the one starting at byte 528 is 528 / 176 +
    // 1 = 4.
    if (old != now) changes[int(at / kUserRecordSize) + 1] = std::string{old, '>', now};
  }
  return changes;
}

class UsersEndToEnd : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so each starts from its own fresh copy and may
  // damage or replace USER.CTL.
  void SetUp() override {
    for (const auto& entry : std::filesystem::directory_iterator(TALVO_SOURCE_DIR "/sample"))
      std::filesystem::copy(entry.path(), directory.pathOf(entry.path().filename().string()));
  }

  // The output of a run carries the program's error messages too; the broken-copy test looks for
  // them there.
  ProgramRun users(const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& environment = {}) {
    return runProgram(TALVO_USERS_BINARY, directory.path(),
                      {.parameters = args, .environment = environment});
  }

  ScratchDirectory directory;
};

TEST_F(UsersEndToEnd, ThePreviewTheRunAndTheChangesAgree) {
  // Kept for the whole test: the preview must leave USER.CTL equal to it, and the run must leave
  // it as USER.OLX.
  const std::string before = directory.readFile("USER.CTL");
  ProgramRun preview = users({"--only", "changed", "--format", "json"});
  ASSERT_EQ(preview.exitCode, 0) << preview.output;
  LevelChanges previewed, offenders;
  for (const JsonValue& record : jsonLines(preview.output)) {
    int number = int(record["record"].number());
    // Written in the same "M>X" form that levelChangesOnDisk builds, so the maps can be compared
    // directly.
    previewed[number] = record["level"].text() + ">" + record["new_level"].text();
    // The offenders are a subset of the previewed changes; the reinstated callers stay in
    // previewed alone.
    if (record["verdict"].text() == "offender") offenders[number] = previewed[number];
  }
  ProgramRun offendersOnly = users({"--only", "offenders", "--format", "json"});
  ASSERT_EQ(jsonLines(offendersOnly.output).size(), offenders.size());
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ(offenders, (LevelChanges{{2, "M>X"}, {4, "M>X"}, {10, "M>X"}}));
  EXPECT_EQ(directory.readFile("USER.CTL"), before);  // the preview changed nothing

  // This has to come after both previews, since it rewrites the levels they were asked about.
  ProgramRun talvo = runProgram(TALVO_BINARY, directory.path());
  ASSERT_EQ(talvo.exitCode, 0) << talvo.output;
  const std::string after = directory.readFile("USER.CTL");
  ASSERT_EQ(directory.readFile("USER.OLX"), before);
  LevelChanges lowered;
  // The last character is the new level, so this picks the callers moved to X and passes over
  // those raised from it.
  for (const auto& [number, change] : levelChangesOnDisk(before, after))
    if (change.back() == 'X') lowered[number] = change;
  EXPECT_EQ(lowered, offenders);  // exactly the offenders the preview listed were lowered
  EXPECT_EQ(levelChangesOnDisk(before, after), previewed);

  ProgramRun changes = users({"--changes", "--format", "json"});
  // An exit code of 1 is the expected answer when records differ, in the manner of diff.
  EXPECT_EQ(changes.exitCode, 1) << changes.output;
  LevelChanges listed;
  for (const JsonValue& record : jsonLines(changes.output)) {
    const JsonArray& fields = record["changes"].array();
    // One field per record also shows that the run altered nothing else that --changes reports. It
    // is an ASSERT because fields[0] is read next.
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0]["field"].text(), "access level");
    listed[int(record["record"].number())] =
        fields[0]["old"].text() + ">" + fields[0]["new"].text();
  }
  EXPECT_EQ(listed, previewed);

  ProgramRun table = users({"--changes"});
  EXPECT_NE(table.output.find("record 4, BOB BROWN: access level M -> X\n"), std::string::npos)
      << table.output;
}

// The journal after a run and its undo: --history shows both, the undo first, and one
// caller's two changes; --last-run tells the undo; the programs agree on every change.
TEST_F(UsersEndToEnd, TheHistoryShowsTheRunAndItsUndoNewestFirst) {
  ProgramRun none = users({"--last-run"});
  EXPECT_EQ(none.exitCode, 0);
  EXPECT_EQ(none.output, "no TALVO.JNL here: no run has changed a level yet\n");
  ASSERT_EQ(runProgram(TALVO_BINARY, directory.path()).exitCode, 0);
  ProgramRun lastRun = users({"--last-run", "--format", "json"});
  ASSERT_EQ(lastRun.exitCode, 0) << lastRun.output;
  LevelChanges journaled;
  for (const JsonValue& change : jsonLines(lastRun.output))
    journaled[int(change["record"].number())] =
        change["old_level"].text() + ">" + change["new_level"].text();
  EXPECT_EQ(journaled, (LevelChanges{{2, "M>X"}, {4, "M>X"}, {5, "X>M"}, {10, "M>X"}}));
  ProgramRun undo = runProgram(TALVO_BINARY, directory.path(), {.parameters = {"--undo"}});
  ASSERT_EQ(undo.exitCode, 0) << undo.output;

  ProgramRun history = users({"--history", "bob brown", "--format", "json"});
  ASSERT_EQ(history.exitCode, 0) << history.output;
  std::vector<JsonValue> bob = jsonLines(history.output);
  ASSERT_EQ(bob.size(), 2u) << history.output;
  EXPECT_EQ(bob[0]["kind"].text(), "undo");
  EXPECT_EQ(bob[0]["old_level"].text() + ">" + bob[0]["new_level"].text(), "X>M");
  EXPECT_EQ(bob[1]["kind"].text(), "automatic");
  EXPECT_EQ(bob[1]["undoes"].isNull(), true);
  EXPECT_EQ(bob[0]["undoes"].text(), bob[1]["run_time"].text());
  ProgramRun table = users({"--last-run"});
  EXPECT_NE(table.output.find(", undo of the run of " + bob[1]["run_time"].text() +
                              ": 4 callers changed.\n"),
            std::string::npos)
      << table.output;
}

TEST_F(UsersEndToEnd, TheListOnTheSampleIsJsonThroughAPipeWithoutColour) {
  ProgramRun json = users({"--format", "json"});
  ASSERT_EQ(json.exitCode, 0) << json.output;
  std::vector<JsonValue> records = jsonLines(json.output);
  ASSERT_EQ(records.size(), 12u);
  EXPECT_EQ(records[0]["name"].text(), "THE SYSOP");
  EXPECT_EQ(records[0]["kb_down"].number(), 12000);
  EXPECT_EQ(records[8]["verdict"].text(), "not-checked");
  EXPECT_TRUE(records[1]["ratio"].isNull());

  ProgramRun table = users({});
  EXPECT_EQ(table.exitCode, 0);
  EXPECT_EQ(table.output.find('\x1b'), std::string::npos);
  EXPECT_NE(table.output.find(" 4 BOB BROWN   M  21-DEC-26 18:42      2/14    120/4800     7 "
                              "offender->X   1 file\n"),
            std::string::npos)
      << table.output;
}

TEST_F(UsersEndToEnd, ABrokenCopyIsShownAsFarAsItIsWhole) {
  std::string file = directory.readFile("USER.CTL");
  directory.writeFile("USER.CTL", file.substr(0, file.size() - 10));
  ProgramRun json = users({"--format", "json"});
  EXPECT_EQ(json.exitCode, 2);
  EXPECT_NE(json.output.find("talvo-users: USER.CTL in " + directory.path() +
                             ": 166 bytes left over after record 11"),
            std::string::npos)
      << json.output;
  std::filesystem::remove(directory.pathOf("USER.CTL"));
  ASSERT_EQ(::mkfifo(directory.pathOf("USER.CTL").c_str(), 0600), 0);
  ProgramRun fifo = users({});  // refused at once, not left waiting for a writer
  EXPECT_EQ(fifo.exitCode, 2);
  EXPECT_EQ(fifo.output, "talvo-users: USER.CTL in " + directory.path() +
                             ": not a regular file (a FIFO or a device)\n");
}

// In a terminal the table is in colour: offenders red, the reinstated green; NO_COLOR takes
// the colour away, and a wider terminal shows longer names.
TEST_F(UsersEndToEnd, ATerminalShowsTheTableInColourUnlessNoColourIsSet) {
  if (!TmuxSession::installed()) TALVO_SKIP() << "tmux is not installed";
  auto rowOf = [](TerminalScreen screen, const std::string& name) {
    for (int row = 1; row <= screen.rows(); ++row)
      if (screen.row(row).find(name) != std::string::npos) return row;
    return 0;
  };
  {
    TmuxSession terminal({.directory = directory.path(), .program = TALVO_USERS_BINARY});
    ASSERT_TRUE(terminal.waitForEnd()) << terminal.plainText();
    EXPECT_EQ(terminal.exitCode(), 0);
    TerminalScreen screen = terminal.screen();
    EXPECT_EQ(screen.cellAt(3, rowOf(screen, "BOB BROWN")).foreground, 9);     // bright red
    EXPECT_EQ(screen.cellAt(3, rowOf(screen, "ALICE WHITE")).foreground, 10);  // bright green
    EXPECT_EQ(screen.cellAt(3, rowOf(screen, "MARY JONES")).foreground, -1);
  }
  {
    TmuxSession terminal({.directory = directory.path(),
                          .program = TALVO_USERS_BINARY,
                          .environment = {{"NO_COLOR", "1"}}});
    ASSERT_TRUE(terminal.waitForEnd()) << terminal.plainText();
    TerminalScreen screen = terminal.screen();
    EXPECT_EQ(screen.cellAt(3, rowOf(screen, "BOB BROWN")).foreground, -1);
  }
}

// A terminal that shows no colours gets the table without any: the same answer the text
// screen and the title follow.
TEST_F(UsersEndToEnd, AMonochromeTerminalShowsTheTableWithoutColour) {
  if (!TmuxSession::installed()) TALVO_SKIP() << "tmux is not installed";
  TmuxSession terminal({.directory = directory.path(),
                        .program = TALVO_USERS_BINARY,
                        .environment = {{"TERM", "vt100"}}});
  ASSERT_TRUE(terminal.waitForEnd()) << terminal.plainText();
  EXPECT_EQ(terminal.exitCode(), 0);
  TerminalScreen screen = terminal.screen();
  for (const char* name : {"BOB BROWN", "ALICE WHITE"}) {
    int row = 0;
    for (int at = 1; at <= screen.rows() && row == 0; ++at)
      if (screen.row(at).find(name) != std::string::npos) row = at;
    ASSERT_NE(row, 0) << name << "\n" << terminal.plainText();
    EXPECT_EQ(screen.cellAt(3, row).foreground, -1) << name;
  }
}

// A board taller than the terminal: the list goes to the pager, and only in a terminal.
// The pager here keeps what it is given in a file; --no-pager and a pipe write at once.
TEST_F(UsersEndToEnd, ATableTallerThanTheTerminalGoesToThePager) {
  if (!TmuxSession::installed()) TALVO_SKIP() << "tmux is not installed";
  std::vector<Caller> callers;
  for (int i = 1; i <= 60; ++i)
    callers.push_back({.name = "CALLER " + std::to_string(i), .level = 'M'});
  directory.writeFile("USER.CTL", userFileOf(callers));
  const std::map<std::string, std::string> keepIt = {{"PAGER", "cat > paged.txt"}};
  {
    TmuxSession terminal(
        {.directory = directory.path(), .program = TALVO_USERS_BINARY, .environment = keepIt});
    ASSERT_TRUE(terminal.waitForEnd()) << terminal.plainText();
    EXPECT_EQ(terminal.exitCode(), 0);
    EXPECT_NE(directory.readFile("paged.txt").find("60 CALLER 60"), std::string::npos);
  }
  std::filesystem::remove(directory.pathOf("paged.txt"));
  {
    TmuxSession terminal({.directory = directory.path(),
                          .program = TALVO_USERS_BINARY,
                          .parameters = {"--no-pager"},
                          .environment = keepIt});
    ASSERT_TRUE(terminal.waitForEnd()) << terminal.plainText();
    EXPECT_EQ(terminal.exitCode(), 0);
    EXPECT_NE(terminal.plainText().find("The next run lowers"), std::string::npos);
  }
  ProgramRun piped = users({}, keepIt);
  EXPECT_EQ(piped.exitCode, 0);
  EXPECT_NE(piped.output.find("60 CALLER 60"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(directory.pathOf("paged.txt")));
  // What fits the terminal is written at once, without a pager.
  directory.writeFile("USER.CTL", userFileOf({callers.begin(), callers.begin() + 5}));
  TmuxSession terminal(
      {.directory = directory.path(), .program = TALVO_USERS_BINARY, .environment = keepIt});
  ASSERT_TRUE(terminal.waitForEnd()) << terminal.plainText();
  EXPECT_NE(terminal.plainText().find("5 CALLER 5"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(directory.pathOf("paged.txt")));
}

// less, the pager when PAGER is unset, ended with q before the end of a long list: the
// program ends as it would have, with no complaint.
TEST_F(UsersEndToEnd, QuittingLessEarlyEndsTheListQuietly) {
  if (!TmuxSession::installed()) TALVO_SKIP() << "tmux is not installed";
  if (!std::filesystem::exists("/usr/bin/less")) TALVO_SKIP() << "less is not installed";
  std::vector<Caller> callers;
  for (int i = 1; i <= 20000; ++i)
    callers.push_back({.name = "CALLER " + std::to_string(i), .level = 'M'});
  directory.writeFile("USER.CTL", userFileOf(callers));
  TmuxSession terminal({.directory = directory.path(), .program = TALVO_USERS_BINARY});
  ASSERT_TRUE(terminal.waitForText("1 CALLER 1 ")) << terminal.plainText();
  EXPECT_EQ(terminal.plainText().find("20000 CALLER 20000"), std::string::npos);
  terminal.typeText("q");
  ASSERT_TRUE(terminal.waitForEnd()) << terminal.plainText();
  EXPECT_EQ(terminal.exitCode(), 0);
  EXPECT_EQ(terminal.plainText().find("talvo-users:"), std::string::npos) << terminal.plainText();
}

}  // namespace
}  // namespace talvo::testing
