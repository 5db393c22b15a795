// Which callers a batch run lists in its bulletins: those holding the offender level when the
// bulletin row is written, after the ratio rules and before offenders are lowered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enforcer/batch_sweep.h"
#include "rules/ratio_config.h"
#include "rules/user_record.h"
#include "tests/support/gt_files.h"
#include "tests/support/test_platform.h"

namespace talvo {
namespace {

using testing::Caller;
using testing::configFileOf;
using testing::FileOperation;
using testing::sameBytes;
using testing::TestPlatform;
using testing::userFileOf;

// Ratio 1:5 on files after 10 free downloads; B and above exempt; offenders go to X,
// reinstated callers back to M.
// The bulletin on, with both automatic settings, with only auto-downgrade, and with neither.
const RatioConfig kBothAutomatic{.ratioBasis = 'F',
                                 .freeAllowance = 10,
                                 .ratioFactor = 5,
                                 .autoDowngrade = 1,
                                 .createBulletin = 1,
                                 .offenderLevel = 'X',
                                 .autoUpgrade = 1,
                                 .reinstateLevel = 'M',
                                 .exemptLevel = 'B'};
// Differs from kBothAutomatic in leaving out autoUpgrade, so a caller who is back within the ratio
// stays at X and keeps a row.
const RatioConfig kDowngradeOnly{.ratioBasis = 'F',
                                 .freeAllowance = 10,
                                 .ratioFactor = 5,
                                 .autoDowngrade = 1,
                                 .createBulletin = 1,
                                 .offenderLevel = 'X',
                                 .reinstateLevel = 'M',
                                 .exemptLevel = 'B'};
// Names neither automatic setting: offenders are still listed, but a run changes no level, so a
// second run must list the same names.
const RatioConfig kNoAutomatic{.ratioBasis = 'F',
                               .freeAllowance = 10,
                               .ratioFactor = 5,
                               .createBulletin = 1,
                               .offenderLevel = 'X',
                               .reinstateLevel = 'M',
                               .exemptLevel = 'B'};

// With 10 free and a ratio of 1:5, 14 files down for 2 up is 7 to 1 and 12 for 2 is 6 to 1, both
// too many; 12 for 3 is 4 to 1 and within the ratio. The order matters, since the tests compare
// the listed names in file order and one of them cuts off the last record.
const std::vector<Caller> kCallers = {
    {"LISTED OFFENDER", 'X', 0, 2, 0, 14},    // at X, still above the ratio
    {"NEW OFFENDER", 'M', 0, 2, 0, 12},       // an offender found in this run
    {"REINSTATED CALLER", 'X', 0, 3, 0, 12},  // at X, now within the ratio
    // status byte 1: listed, never reinstated
    {.name = "NOT EVALUATED", .level = 'X', .filesUp = 3, .filesDown = 12, .status = 1},
    {"GOOD CALLER", 'M', 0, 3, 0, 12},
};

// A blank text has to return early: substr with npos as its start would throw.
std::string trimmed(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The names in the rows of a plain bulletin, between the ten header lines and the footer.
std::vector<std::string> listedNames(const std::string& plainBulletin) {
  // Splits at CR LF; text after the last line end is not taken up as a line.
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = plainBulletin.find("\r\n", start)) != std::string::npos;
       start = end + 2)
    lines.push_back(plainBulletin.substr(start, end - start));
  std::vector<std::string> names;
  // Writing i + 1 < size instead of i < size - 1 keeps the unsigned arithmetic from wrapping on an
  // empty file. Index 13 with length 27 runs to index 39, just before the column divider at index
  // 40.
  for (std::size_t i = 10; i + 1 < lines.size(); ++i)
    names.push_back(trimmed(lines[i].substr(13, 27)));
  // The loop above drops the last line unread. Without this check a bulletin that lost its footer
  // would silently lose its last caller instead.
  EXPECT_EQ(lines.back(),
            "          |*****************************|**************|**************|");
  return names;
}

// Counts finished lines by their CR LF; stepping on by 2 resumes the search after the pair just
// found.
std::size_t lineCount(const std::string& file) {
  std::size_t count = 0;
  for (std::size_t at = 0; (at = file.find("\r\n", at)) != std::string::npos; at += 2) ++count;
  return count;
}

class BulletinOrder : public ::testing::Test {
 protected:
  int runWith(const RatioConfig& config) {
    p.directory.writeFile("TALVO.CFG", configFileOf(config));
    return runTalvo(p.platform);
  }
  std::vector<std::string> listed() {
    std::string plain = p.directory.readFile("TALVO.BBS");
    EXPECT_EQ(lineCount(p.directory.readFile("TALVO.CBS")), lineCount(plain));
    return listedNames(plain);
  }
  bool touched(const std::string& name) const {
    for (const auto& event : p.files.log())
      if (event.name == name && event.operation != FileOperation::kSyncDirectory) return true;
    return false;
  }

  TestPlatform p;
};

using Names = std::vector<std::string>;

TEST_F(BulletinOrder, WithAutoUpgradeTheReinstatedCallerIsNotListed) {
  p.directory.writeFile("USER.CTL", userFileOf(kCallers));
  ASSERT_EQ(runWith(kBothAutomatic), 0);
  // REINSTATED CALLER is back at M before the row would be written. NEW OFFENDER still holds M at
  // that moment and goes to X afterwards.
  EXPECT_EQ(listed(), (Names{"LISTED OFFENDER", "NOT EVALUATED"}));
}

TEST_F(BulletinOrder, WithoutAutoUpgradeTheReinstatedCallerStaysListed) {
  p.directory.writeFile("USER.CTL", userFileOf(kCallers));
  ASSERT_EQ(runWith(kDowngradeOnly), 0);
  // Same callers, but nobody is raised, so the one at 4 to 1 still holds X and is listed.
  EXPECT_EQ(listed(), (Names{"LISTED OFFENDER", "REINSTATED CALLER", "NOT EVALUATED"}));
}

TEST_F(BulletinOrder, OutsideAutomaticModeLevelsStayAndSoDoTheRows) {
  p.directory.writeFile("USER.CTL", userFileOf(kCallers));
  ASSERT_EQ(runWith(kNoAutomatic), 0);
  EXPECT_EQ(listed(), (Names{"LISTED OFFENDER", "REINSTATED CALLER", "NOT EVALUATED"}));
  // A repeat on the same directory: had the first run changed a level in USER.CTL, NEW OFFENDER
  // would now show up.
  ASSERT_EQ(runWith(kNoAutomatic), 0);
  EXPECT_EQ(listed(), (Names{"LISTED OFFENDER", "REINSTATED CALLER", "NOT EVALUATED"}));
}

TEST_F(BulletinOrder, AnOffenderLoweredInThisRunIsListedFromTheNextRunOn) {
  p.directory.writeFile("USER.CTL", userFileOf(kCallers));
  ASSERT_EQ(runWith(kBothAutomatic), 0);
  EXPECT_EQ(listed(), (Names{"LISTED OFFENDER", "NOT EVALUATED"}));
  ASSERT_EQ(runWith(kBothAutomatic), 0);
  // The first run stored X for NEW OFFENDER, and at 6 to 1 the second run has no cause to raise it
  // again.
  EXPECT_EQ(listed(), (Names{"LISTED OFFENDER", "NEW OFFENDER", "NOT EVALUATED"}));
}

TEST_F(BulletinOrder, WithCreateBulletinClearedExistingFilesAreLeftAlone) {
  p.directory.writeFile("USER.CTL", userFileOf(kCallers));
  p.directory.writeFile("TALVO.bbs", "an earlier plain bulletin\r\n");
  p.directory.writeFile("TALVO.cbs", "an earlier colour bulletin\r\n");
  RatioConfig config = kBothAutomatic;
  config.createBulletin = 0;
  ASSERT_EQ(runWith(config), 0);
  EXPECT_EQ(p.directory.readFile("TALVO.bbs"), "an earlier plain bulletin\r\n");
  EXPECT_EQ(p.directory.readFile("TALVO.cbs"), "an earlier colour bulletin\r\n");
  // Equal contents alone would not show that a file was opened or rewritten with the same bytes,
  // so the log is checked as well.
  EXPECT_FALSE(touched("TALVO.bbs"));
  EXPECT_FALSE(touched("TALVO.cbs"));
}

TEST_F(BulletinOrder, WithCreateBulletinClearedNoFilesAreMade) {
  p.directory.writeFile("USER.CTL", userFileOf(kCallers));
  RatioConfig config = kNoAutomatic;
  config.createBulletin = 0;
  ASSERT_EQ(runWith(config), 0);
  EXPECT_FALSE(p.directory.exists("TALVO.BBS"));
  EXPECT_FALSE(p.directory.exists("TALVO.CBS"));
}

// Quick mode lowers the caller on line and never touches a bulletin, not even to open it.
TEST_F(BulletinOrder, QuickModeLowersTheCallerAndLeavesBothBulletinsUntouched) {
  p.platform.parameters = {"Q"};
  p.platform.environment["GTPATH"] = p.directory.path();
  p.directory.writeFile("GTUSER.BBS", "M NEW OFFENDER\r\n");
  p.directory.writeFile("USER.CTL", userFileOf(kCallers));
  p.directory.writeFile("TALVO.bbs", "an earlier plain bulletin\r\n");
  p.directory.writeFile("TALVO.cbs", "an earlier colour bulletin\r\n");
  ASSERT_EQ(runWith(kBothAutomatic), 0) << p.device.transcript();
  std::vector<Caller> lowered = kCallers;
  lowered[1].level = 'X';
  EXPECT_TRUE(sameBytes(p.directory.readFile("USER.CTL"), userFileOf(lowered))) << "quick mode ran";
  EXPECT_EQ(p.directory.readFile("TALVO.bbs"), "an earlier plain bulletin\r\n");
  EXPECT_EQ(p.directory.readFile("TALVO.cbs"), "an earlier colour bulletin\r\n");
  for (const char* bulletin : {"TALVO.BBS", "TALVO.CBS", "$$TALVO!.BBS", "$$TALVO!.CBS"})
    EXPECT_FALSE(touched(bulletin)) << bulletin;
}

// A run that ends in the sweep leaves the bulletins callers see as they were, whole, and
// USER.CTL as it was; nothing of its own stays behind.
TEST_F(BulletinOrder, ARunEndedInTheSweepLeavesBothBulletinsAsTheyWere) {
  std::string users = userFileOf(kCallers);
  users.resize(users.size() - 1);  // the last record cut short
  p.directory.writeFile("USER.CTL", users);
  p.directory.writeFile("TALVO.bbs", "last night's plain bulletin\r\n");
  p.directory.writeFile("TALVO.cbs", "last night's colour bulletin\r\n");
  ASSERT_EQ(runWith(kDowngradeOnly), 100);
  EXPECT_EQ(p.directory.readFile("TALVO.bbs"), "last night's plain bulletin\r\n");
  EXPECT_EQ(p.directory.readFile("TALVO.cbs"), "last night's colour bulletin\r\n");
  EXPECT_EQ(p.directory.readFile("USER.CTL"), users);
  EXPECT_FALSE(p.directory.exists("USER.OLX"));
  for (const char* temporary : {"$$TALVO!.BBS", "$$TALVO!.CBS", "$$USER!.CTL", "$$TALVO!.RPT"})
    EXPECT_FALSE(p.directory.exists(temporary)) << temporary;
}

}  // namespace
}  // namespace talvo
