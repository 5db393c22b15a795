// What standard error says when talvo cannot open a file of GT's directory: the file, the
// directory, the real reason (missing, read-only, a directory, a FIFO, a symbolic link), and
// the account a root run acts as. The console lines stay the system's own; only the notice
// says why.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/enforcer/automatic_mode_fixture.h"
#include "tests/support/files/scratch_directory.h"
#include "tests/support/gt_files.h"
#include "tests/support/run_program.h"
#include "tests/support/skip.h"

namespace talvo::testing {
namespace {

struct Unopenable {
  const char* what;
  std::function<void(const ScratchDirectory&)> spoil;
  int exitCode;
  std::vector<std::string> saysOnStandardError;
};

void replaceWith(const ScratchDirectory& gt, const char* name,
                 const std::function<void(const std::string&)>& make) {
  std::filesystem::remove(gt.pathOf(name));
  make(gt.pathOf(name));
}

const std::vector<Unopenable>& unopenables() {
  static const std::vector<Unopenable> cases{
      {"UserFileReadOnly",
       [](const ScratchDirectory& gt) { gt.makeReadOnly("USER.CTL"); },
       1,
       {"USER.CTL", "it is read-only", "chmod u+w USER.CTL"}},
      {"UserFileADirectory",
       [](const ScratchDirectory& gt) {
         replaceWith(gt, "USER.CTL",
                     [](const std::string& at) { std::filesystem::create_directory(at); });
       },
       1,
       {"USER.CTL", "it is a directory"}},
      {"UserFileAFifo",
       [](const ScratchDirectory& gt) {
         replaceWith(gt, "USER.CTL", [](const std::string& at) { ::mkfifo(at.c_str(), 0644); });
       },
       1,
       {"USER.CTL", "not a regular file"}},
      {"UserFileALink",
       [](const ScratchDirectory& gt) {
         std::filesystem::rename(gt.pathOf("USER.CTL"), gt.pathOf("USERS"));
         std::filesystem::create_symlink("USERS", gt.pathOf("USER.CTL"));
       },
       1,
       {"USER.CTL", "symbolic link"}},
      {"UserFileMissing",
       [](const ScratchDirectory& gt) { std::filesystem::remove(gt.pathOf("USER.CTL")); },
       1,
       {"no USER.CTL"}},
      {"ConfigReadOnly",
       [](const ScratchDirectory& gt) { gt.makeReadOnly("TALVO.CFG"); },
       1,
       {"TALVO.CFG", "it is read-only"}},
  };
  return cases;
}

class NoticeOfAnUnopenableFile : public ::testing::TestWithParam<Unopenable> {
 protected:
  void SetUp() override {
    gt.writeFile("TALVO.CFG", configFileOf(kAutomaticConfig));
    gt.writeFile("USER.CTL", patternedUserFile(threeCallersSecondOffends()));
  }
  ScratchDirectory gt;
};

TEST_P(NoticeOfAnUnopenableFile, NamesTheFileTheDirectoryAndTheReason) {
  const Unopenable& c = GetParam();
  c.spoil(gt);
  const ProgramRun run = runProgram(TALVO_BINARY, gt.path(), {.errorsApart = true});
  EXPECT_EQ(run.exitCode, c.exitCode) << run.output << run.errors;
  EXPECT_NE(run.errors.find(gt.path()), std::string::npos) << run.errors;
  for (const std::string& part : c.saysOnStandardError)
    EXPECT_NE(run.errors.find(part), std::string::npos) << part << " in: " << run.errors;
  EXPECT_FALSE(gt.exists("USER.OLX")) << "nothing written";
}

INSTANTIATE_TEST_SUITE_P(Kinds, NoticeOfAnUnopenableFile, ::testing::ValuesIn(unopenables()),
                         [](const auto& c) { return std::string(c.param.what); });

// A root run in a directory the board's account owns acts as that account, and says so.
TEST(NoticeOfARootRun, NamesTheAccountItActsAs) {
  if (::geteuid() != 0) TALVO_SKIP() << "needs root, as cron often runs talvo";
  ScratchDirectory scratch;
  const std::string gt = scratch.pathOf("gt");
  std::filesystem::create_directory(gt);
  const auto put = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(gt + "/" + name, std::ios::binary) << bytes;
    ASSERT_EQ(::chown((gt + "/" + name).c_str(), 65534, 65534), 0);
  };
  put("TALVO.CFG", configFileOf(kAutomaticConfig));
  put("USER.CTL", patternedUserFile(threeCallersSecondOffends()));
  ASSERT_EQ(::chmod((gt + "/USER.CTL").c_str(), 0444), 0);
  ASSERT_EQ(::chown(gt.c_str(), 65534, 65534), 0);
  const ProgramRun run = runProgram(TALVO_BINARY, gt, {.errorsApart = true});
  EXPECT_EQ(run.exitCode, 1) << run.output << run.errors;
  EXPECT_NE(run.errors.find("USER.CTL in " + gt + " as "), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("it is read-only"), std::string::npos) << run.errors;
}

}  // namespace
}  // namespace talvo::testing

namespace talvo::testing {
namespace {

// After an automatic run, one line on standard error tells the counts and how to undo the
// run; the console through the pipe is the run's own, with no such line in it.
TEST(LineAfterARun, TellsTheCountsTheJournalAndTheUndo) {
  ScratchDirectory gt;
  gt.writeFile("TALVO.CFG", configFileOf(kAutomaticConfig));
  gt.writeFile("USER.CTL", patternedUserFile(threeCallersSecondOffends()));
  const ProgramRun run = runProgram(TALVO_BINARY, gt.path(), {.errorsApart = true});
  ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
  EXPECT_NE(run.errors.find("talvo: 1 caller lowered, 0 raised, 0 left in " + gt.path() +
                            "; see talvo-users --last-run; undo: talvo --undo "),
            std::string::npos)
      << run.errors;
  EXPECT_EQ(run.output.find("callers lowered"), std::string::npos) << run.output;
  const ProgramRun again = runProgram(TALVO_BINARY, gt.path(), {.errorsApart = true});
  EXPECT_NE(again.errors.find("0 callers lowered, 0 raised"), std::string::npos) << again.errors;
  EXPECT_EQ(again.errors.find("undo:"), std::string::npos) << "nothing to undo: " << again.errors;
}

}  // namespace
}  // namespace talvo::testing
