// The files in examples/ as a sysop would use them, on a copy of the sample GT directory:
// the crontab lines and the logon hook run the real talvo, and the systemd units (the
// service, its template and the timer) pass systemd-analyze verify and its security rating
// (where systemd is installed).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "rules/user_record.h"
#include "tests/support/files/scratch_directory.h"
#include "tests/support/run_program.h"
#include "tests/support/skip.h"

namespace talvo::testing {
namespace {

namespace fs = std::filesystem;

const std::string kExamples = std::string(TALVO_SOURCE_DIR) + "/examples/";
const std::string kBuildDirectory = fs::path(TALVO_BINARY).parent_path().string();

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every occurrence of from in text replaced by to.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

class ExampleOnTheSample : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"TALVO.CFG", "USER.CTL", "GTUSER.BBS"})
      fs::copy_file(std::string(TALVO_SOURCE_DIR) + "/sample/" + name, gt_.pathOf(name));
  }

  // The access level of the caller with that name in the copy's USER.CTL; 0 when absent.
  std::uint8_t levelOf(const std::string& name) const {
    std::string file = gt_.readFile("USER.CTL");
    for (std::size_t at = 0; at + kUserRecordSize <= file.size(); at += kUserRecordSize) {
      UserRecordBytes bytes{};
      std::copy_n(file.begin() + at, kUserRecordSize, bytes.begin());
      UserRecord record = decodeUserRecord(bytes);
      if (std::string(textOf(record.userName)).starts_with(name + '\0')) return record.accessLevel;
    }
    return 0;
  }

  ScratchDirectory gt_;
};

// The command after the five time fields of a crontab line, with the directory and the
// program of this machine; empty when the line is no entry.
std::string commandOfEntry(const std::string& line, const std::string& gtDirectory) {
  static const std::regex entry(R"(^(\S+\s+){5}(.*)$)");
  std::smatch match;
  if (!std::regex_match(line, match, entry)) return {};
  return replaced(replaced(match[2], "/srv/gt", gtDirectory), "/usr/bin/talvo", TALVO_BINARY);
}

// The line that is not a comment, as cron would run it.
std::string crontabCommand(const std::string& gtDirectory) {
  std::istringstream lines(readText(kExamples + "crontab"));
  for (std::string line; std::getline(lines, line);)
    if (!line.starts_with("#"))
      if (auto command = commandOfEntry(line, gtDirectory); !command.empty()) return command;
  return {};
}

// The commented-out entry that sends the lines to the system log, with logger replaced by a
// copy of its input into logFile, so that the test sees what the log would get.
std::string crontabLoggerCommand(const std::string& gtDirectory, const std::string& logFile) {
  std::istringstream lines(readText(kExamples + "crontab"));
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("# ") && line.find("| logger -t talvo") != std::string::npos)
      return replaced(commandOfEntry(line.substr(2), gtDirectory), "logger -t talvo",
                      "cat > '" + logFile + "'");
  return {};
}

// The variables the crontab sets for its entries (NAME=value lines), as cron sets them.
std::map<std::string, std::string> crontabVariables() {
  static const std::regex assignment(R"(^([A-Za-z_][A-Za-z0-9_]*)=(.*)$)");
  std::map<std::string, std::string> variables;
  std::istringstream lines(readText(kExamples + "crontab"));
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_match(line, match, assignment)) variables[match[1]] = match[2];
  }
  return variables;
}

// The value a unit gives a variable in its Environment= line, systemd's %% read as %.
std::string unitVariable(const std::string& unit, const std::string& name) {
  const std::regex line("\nEnvironment=" + name + "=([^\n]*)\n");
  std::smatch match;
  if (!std::regex_search(unit, match, line)) return {};
  return replaced(match[1], "%%", "%");
}

TEST_F(ExampleOnTheSample, TheCrontabLineRunsABatchRunInGtsDirectory) {
  std::string command = crontabCommand(gt_.path());
  ASSERT_NE(command, "");
  const auto variables = crontabVariables();
  EXPECT_TRUE(variables.contains("TALVO_MAX_CHANGES"));
  ScratchDirectory elsewhere;  // cron starts in the user's home, not in GT's directory
  auto run = runProgram(
      "/bin/sh", elsewhere.path(),
      {.parameters = {"-c", command}, .environment = {variables.begin(), variables.end()}});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("TALVO NOW COMPLETE"), std::string::npos) << run.output;
  EXPECT_TRUE(gt_.exists("TALVO.RPT"));
  EXPECT_TRUE(gt_.exists("USER.OLX")) << "the sample is in automatic mode";
  EXPECT_EQ(levelOf("JOHN SMITH"), 'X');
  EXPECT_TRUE(elsewhere.names().empty());
}

// The system-log variant: the log gets talvo's lines, and the line ends with talvo's exit
// code, not the log program's, so a failed run is still seen as failed.
TEST_F(ExampleOnTheSample, TheCrontabLoggerLineLogsTheRunAndKeepsItsExitCode) {
  ScratchDirectory elsewhere;
  std::string log = elsewhere.pathOf("log");
  std::string command = crontabLoggerCommand(gt_.path(), log);
  ASSERT_NE(command, "");
  auto completed = runProgram("/bin/sh", elsewhere.path(), {.parameters = {"-c", command}});
  EXPECT_EQ(completed.exitCode, 0) << completed.output;
  EXPECT_NE(readText(log).find("TALVO NOW COMPLETE"), std::string::npos) << readText(log);
  EXPECT_EQ(levelOf("JOHN SMITH"), 'X');

  fs::remove(gt_.pathOf("TALVO.CFG"));
  auto failed = runProgram("/bin/sh", elsewhere.path(), {.parameters = {"-c", command}});
  EXPECT_EQ(failed.exitCode, 1) << "the exit code of talvo, which found no TALVO.CFG";
  EXPECT_NE(readText(log).find("Please run INSTALL first"), std::string::npos) << readText(log);
}

// The units' limit is the crontab's: it lets the sample's night (4 of 12 callers) through
// and holds back a slip in the set-up that would lower most callers of a bigger board.
TEST_F(ExampleOnTheSample, TheUnitsLimitLetsAnOrdinaryNightThroughAndHoldsBackASlip) {
  const std::string limit = crontabVariables()["TALVO_MAX_CHANGES"];
  for (const char* unit : {"talvo.service", "talvo@.service"})
    EXPECT_EQ(unitVariable(readText(kExamples + unit), "TALVO_MAX_CHANGES"), limit) << unit;
  auto night =
      runProgram(TALVO_BINARY, gt_.path(), {.environment = {{"TALVO_MAX_CHANGES", limit}}});
  EXPECT_EQ(night.exitCode, 0) << night.output;
  EXPECT_EQ(levelOf("JOHN SMITH"), 'X');

  // Three hundred callers, and a ratio set up so that every one of them is an offender.
  std::string users;
  for (int i = 0; i < 300; ++i) {
    UserRecord record = decodeUserRecord({});
    const std::string name = "CALLER " + std::to_string(i);
    std::copy(name.begin(), name.end(), record.userName.begin());
    record.accessLevel = 'M';
    record.filesDownloaded = 100;
    const UserRecordBytes bytes = encodeUserRecord(record);
    users.append(bytes.begin(), bytes.end());
  }
  gt_.writeFile("USER.CTL", users);
  auto slip = runProgram(TALVO_BINARY, gt_.path(), {.environment = {{"TALVO_MAX_CHANGES", limit}}});
  EXPECT_EQ(slip.exitCode, 77) << slip.output;
  EXPECT_EQ(gt_.readFile("USER.CTL"), users);
}

TEST_F(ExampleOnTheSample, TheLogonHookLowersTheCallerOnLine) {
  ASSERT_EQ(levelOf("JOHN SMITH"), 'M');
  ScratchDirectory elsewhere;
  std::string path = kBuildDirectory + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
  auto run = runProgram("/bin/sh", elsewhere.path(),
                        {.parameters = {kExamples + "talvo-logon", gt_.path()},
                         .environment = {{"PATH", path}},
                         .realTime = true});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("TALVO IN QUICK MODE"), std::string::npos) << run.output;
  EXPECT_EQ(levelOf("JOHN SMITH"), 'X');
  EXPECT_EQ(levelOf("BOB BROWN"), 'M') << "only the caller on line is checked";
  EXPECT_FALSE(gt_.exists("TALVO.RPT"));
  EXPECT_FALSE(gt_.exists("USER.OLX"));
}

TEST_F(ExampleOnTheSample, TheLogonHookWithoutADropFileFailsWithTalvosCode) {
  ScratchDirectory emptyNode;
  std::string path = kBuildDirectory + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
  auto run = runProgram("/bin/sh", gt_.path(),
                        {.parameters = {kExamples + "talvo-logon", gt_.path(), emptyNode.path()},
                         .environment = {{"PATH", path}},
                         .realTime = true});
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("CANNOT LOCATE    GTUSER.BBS  GTPATH INVALID"), std::string::npos);
  EXPECT_EQ(levelOf("JOHN SMITH"), 'M');
}

bool haveSystemdAnalyze() { return std::system("systemd-analyze --version >/dev/null 2>&1") == 0; }

// A unit file as installed, with ExecStart naming this build's talvo.
std::string unitForThisBuild(const std::string& name) {
  std::string unit = readText(kExamples + name);
  EXPECT_NE(unit.find("ExecStart=/usr/bin/talvo\n"), std::string::npos) << name;
  return replaced(unit, "/usr/bin/talvo", TALVO_BINARY);
}

// systemd-analyze with its output; without --man=no verify would also want the manual page
// installed.
ProgramRun systemdAnalyze(const std::string& directory, const std::string& arguments) {
  return runProgram(
      "/bin/sh", directory,
      {.parameters = {"-c", "systemd-analyze " + arguments + " 2>&1"}, .realTime = true});
}

TEST(SystemdUnits, PassSystemdAnalyzeVerify) {
  if (!haveSystemdAnalyze()) TALVO_SKIP() << "systemd-analyze is not installed";
  ScratchDirectory units;
  std::string service = unitForThisBuild("talvo.service");
  for (const char* setting : {"\nUser=", "\nGroup=", "\nWorkingDirectory=/srv/gt\n",
                              "\nType=oneshot", "\nReadWritePaths=/srv/gt\n"})
    EXPECT_NE(service.find(setting), std::string::npos) << setting;
  units.writeFile("talvo.service", service);
  units.writeFile("talvo.timer", readText(kExamples + "talvo.timer"));
  auto run = systemdAnalyze(units.path(), "verify --man=no '" + units.pathOf("talvo.timer") +
                                              "' '" + units.pathOf("talvo.service") + "'");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output, "");
}

// The template's instance is GT's directory as systemd-escape --path writes it; the
// service runs there and may write there only. Its timer is talvo.timer copied as
// talvo@.timer, as the template's comment says.
TEST(SystemdUnits, TheTemplateRunsInTheDirectoryItsInstanceNames) {
  if (!haveSystemdAnalyze()) TALVO_SKIP() << "systemd-analyze is not installed";
  ScratchDirectory units;
  std::string service = unitForThisBuild("talvo@.service");
  for (const char* setting : {"\nWorkingDirectory=%f\n", "\nReadWritePaths=%f\n"})
    EXPECT_NE(service.find(setting), std::string::npos) << setting;
  units.writeFile("talvo@.service", service);
  units.writeFile("talvo@.timer", readText(kExamples + "talvo.timer"));
  auto escaped =
      runProgram("/bin/sh", units.path(),
                 {.parameters = {"-c", "systemd-escape --path /srv/gt"}, .realTime = true});
  ASSERT_EQ(escaped.output, "srv-gt\n");
  auto run = systemdAnalyze(units.path(), "verify --man=no '" + units.pathOf("talvo@srv-gt.timer") +
                                              "' '" + units.pathOf("talvo@srv-gt.service") + "'");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output, "");
}

// The overall exposure that systemd-analyze security rates a unit with; -1 when it gives none.
double exposureOf(const ProgramRun& run) {
  static const std::regex overall(R"(Overall exposure level for \S+: ([0-9.]+))");
  std::smatch match;
  return std::regex_search(run.output, match, overall) ? std::stod(match[1]) : -1;
}

// A careful admin keeps the service's hardening: systemd rates both units well under 4
// (below "MEDIUM"); the template's instance stands for a GT directory.
TEST(SystemdUnits, AreHardenedBelowExposureFour) {
  if (!haveSystemdAnalyze()) TALVO_SKIP() << "systemd-analyze is not installed";
  ScratchDirectory units;
  units.writeFile("talvo.service", unitForThisBuild("talvo.service"));
  units.writeFile("talvo@srv-gt.service", unitForThisBuild("talvo@.service"));
  for (const char* unit : {"talvo.service", "talvo@srv-gt.service"}) {
    auto run = systemdAnalyze(units.path(),
                              "security --offline=yes --no-pager '" + units.pathOf(unit) + "'");
    if (run.output.find("--offline") != std::string::npos && exposureOf(run) < 0)
      TALVO_SKIP() << "this systemd-analyze rates no unit file offline";
    EXPECT_EQ(run.exitCode, 0) << run.output;
    double exposure = exposureOf(run);
    EXPECT_GE(exposure, 0) << run.output;
    EXPECT_LT(exposure, 4.0) << unit << "\n" << run.output;
  }
}

}  // namespace
}  // namespace talvo::testing
