// The files in examples/ as a sysop would use them, on a copy of the sample GT directory:
// the crontab line and the logon hook run the real talvo, and the systemd units pass
// systemd-analyze verify (where systemd is installed).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "rules/user_record.h"
#include "tests/support/files/scratch_directory.h"
#include "tests/support/run_program.h"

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

// The line that is not a comment, as cron would run it: the command after the five time
// fields, with the directory and the program of this machine.
std::string crontabCommand(const std::string& gtDirectory) {
  std::istringstream lines(readText(kExamples + "crontab"));
  std::regex entry(R"(^(\S+\s+){5}(.*)$)");
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (!line.starts_with("#") && std::regex_match(line, match, entry))
      return replaced(replaced(match[2], "/srv/gt", gtDirectory), "/usr/bin/talvo", TALVO_BINARY);
  }
  return {};
}

TEST_F(ExampleOnTheSample, TheCrontabLineRunsABatchRunInGtsDirectory) {
  std::string command = crontabCommand(gt_.path());
  ASSERT_NE(command, "");
  ScratchDirectory elsewhere;  // cron starts in the user's home, not in GT's directory
  auto run = runProgram("/bin/sh", elsewhere.path(), {.parameters = {"-c", command}});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("TALVO NOW COMPLETE"), std::string::npos) << run.output;
  EXPECT_TRUE(gt_.exists("TALVO.RPT"));
  EXPECT_TRUE(gt_.exists("USER.OLX")) << "the sample is in automatic mode";
  EXPECT_EQ(levelOf("JOHN SMITH"), 'X');
  EXPECT_TRUE(elsewhere.names().empty());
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

// The two units as installed, with ExecStart naming this build's talvo; without --man=no
// systemd-analyze would also want the manual page installed.
TEST(SystemdUnits, PassSystemdAnalyzeVerify) {
  if (!haveSystemdAnalyze()) GTEST_SKIP() << "systemd-analyze is not installed";
  ScratchDirectory units;
  std::string service = readText(kExamples + "talvo.service");
  ASSERT_NE(service.find("ExecStart=/usr/bin/talvo\n"), std::string::npos);
  for (const char* setting : {"\nUser=", "\nGroup=", "\nWorkingDirectory=", "\nType=oneshot"})
    EXPECT_NE(service.find(setting), std::string::npos) << setting;
  units.writeFile("talvo.service", replaced(service, "/usr/bin/talvo", TALVO_BINARY));
  units.writeFile("talvo.timer", readText(kExamples + "talvo.timer"));
  std::string command = "systemd-analyze verify --man=no '" + units.pathOf("talvo.timer") + "' '" +
                        units.pathOf("talvo.service") + "' 2>&1";
  auto run = runProgram("/bin/sh", units.path(), {.parameters = {"-c", command}, .realTime = true});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output, "");
}

}  // namespace
}  // namespace talvo::testing
