// Whole runs of talvo-install from a script of key presses to the configuration file it
// leaves behind: every key's action, the answers' checks, E and A, the end of input.
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/process/program_end.h"
#include "rules/ratio_config.h"
#include "setup/install_run.h"
#include "setup/key_actions.h"
#include "setup/setup_program.h"
#include "tests/support/gt_files.h"
#include "tests/support/test_platform.h"

namespace talvo {
namespace {

using testing::configFileOf;
using testing::FileOperation;
using testing::TestPlatform;

// Queues scripted key presses, runs runInstall on a TestPlatform, then checks the returned code,
// the files in the test directory and what was drawn. One test goes round runInstall and hands key
// codes to carryOutKey itself. GoogleTest builds the fixture anew for each test, so p starts
// fresh; tests that loop over scripts make a TestPlatform per pass, since a file left by one pass
// would be loaded by the next. Existing files, read-only marks and injected failures have to be
// set before run(), which plays the whole session in one call.
class SetupRun : public ::testing::Test {
 protected:
  // A script without E or A runs out of keys, which counts as the end of input and returns 1.
  int run(const std::string& keys) {
    p.device.queueKeys(keys);
    return runInstall(p.platform);
  }
  // A save makes TALVO.CFG in capitals, or keeps the spelling of the file it replaces.
  std::string savedFile() const {
    return p.directory.readFile(p.directory.exists("TALVO.CFG") ? "TALVO.CFG" : "TALVO.cfg");
  }
  // Rows count from 1. A line written on row 25 and closed by a line end is found on row 24,
  // because the line end scrolls the screen.
  std::string screenRow(int row) const { return std::string(p.screen().rowText(row)); }

  TestPlatform p;
};

struct ScriptCase {
  const char* what;
  // "2500\rE" is key 2, its answer 500, then key E.
  std::string keys;   // answers end with CR, as Enter sends it
  // The whole file is compared, so a field not named in a case must still have its default.
  RatioConfig saved;  // what the script makes of the defaults
};

// Cases that expect 0 from a bad answer first store another value: "2100\r2500 \rE" sets 100, then
// answers "500 ", so the saved 0 comes from the bad answer and not from the default. In "567E" and
// "8X\r8E" a key that wrongly asked for a level would swallow the keys after it, E included, and
// the run would not save. The literal with \x7f is split because E is a hex digit and would be
// read as part of the escape.
const ScriptCase kScripts[] = {
    {"E alone writes the defaults", "E", RatioConfig{}},
    {"lower-case e saves too", "e", RatioConfig{}},
    {"key 1 switches F to B", "1E", RatioConfig{.ratioBasis = 'B'}},
    {"key 1 twice is F again", "11E", RatioConfig{}},
    {"key 2: 500", "2500\rE", RatioConfig{.freeAllowance = 500}},
    {"key 2: a leading space", "2 500\rE", RatioConfig{.freeAllowance = 500}},
    {"key 2: a trailing space sets 0", "2100\r2500 \rE", RatioConfig{}},
    {"key 2: letter O sets 0", "2100\r25O0\rE", RatioConfig{}},
    {"key 2: empty sets 0", "2100\r2\rE", RatioConfig{}},
    {"key 2: -5", "2-5\rE", RatioConfig{.freeAllowance = -5}},
    {"key 2: $1F", "2$1F\rE", RatioConfig{.freeAllowance = 31}},
    {"key 2: largest decimal", "22147483647\rE", RatioConfig{.freeAllowance = 2147483647}},
    {"key 2: one more sets 0", "2100\r22147483648\rE", RatioConfig{}},
    {"key 2: LF ends an answer too", "2500\nE", RatioConfig{.freeAllowance = 500}},
    {"key 2: CR LF is one line end", "2500\r\n37\r\nE",
     RatioConfig{.freeAllowance = 500, .ratioFactor = 7}},
    {"key 3: 7", "37\rE", RatioConfig{.ratioFactor = 7}},
    {"key 3: invalid keeps the free allowance", "2500\r37\r3x\rE",
     RatioConfig{.freeAllowance = 500}},
    {"key 3: smallest 16-bit value", "3-32768\rE", RatioConfig{.ratioFactor = -32768}},
    {"key 3: largest 16-bit value", "3$7FFF\rE", RatioConfig{.ratioFactor = 32767}},
    {"key 3: 32768 is refused, not cut", "37\r332768\rE", RatioConfig{}},
    {"key 3: -32769 is refused", "37\r3-32769\rE", RatioConfig{}},
    {"key 3: $10007 is refused, not cut to 7", "3$10007\rE", RatioConfig{}},
    {"keys 4 and 5 toggle", "45E", RatioConfig{.autoDowngrade = 1, .autoUpgrade = 1}},
    {"key 4 twice is false again", "44E", RatioConfig{}},
    {"keys 6 and 7 refused with only auto-upgrade on, asking nothing", "567E",
     RatioConfig{.autoUpgrade = 1}},
    {"keys 6 and 7 with auto-downgrade on", "46Q\r7r\rE",
     RatioConfig{.autoDowngrade = 1, .downgradeLevel = 'Q', .reinstateLevel = 'r'}},
    {"key 8 on asks for the offender level", "8X\rE",
     RatioConfig{.createBulletin = 1, .offenderLevel = 'X'}},
    {"key 8 off asks nothing and keeps the level", "8X\r8E", RatioConfig{.offenderLevel = 'X'}},
    {"key 8 on, off, on asks again", "8X\r88Y\rE",
     RatioConfig{.createBulletin = 1, .offenderLevel = 'Y'}},
    {"key 9 keeps the first of several characters", "9Mxy\rE", RatioConfig{.exemptLevel = 'M'}},
    {"key 9 keeps lower case", "9m\rE", RatioConfig{.exemptLevel = 'm'}},
    {"key 9 with Enter alone gives CR", "9\rE", RatioConfig{.exemptLevel = 0x0D}},
    {"unknown keys change nothing",
     "0xZq \x1b!\x7f"
     "E",
     RatioConfig{}},
};

TEST_F(SetupRun, EachKeyScriptSavesItsRecord) {
  for (const ScriptCase& script : kScripts) {
    TestPlatform fresh;
    fresh.device.queueKeys(script.keys);
    EXPECT_EQ(runInstall(fresh.platform), 0) << script.what;
    EXPECT_EQ(fresh.directory.readFile("TALVO.CFG"), configFileOf(script.saved)) << script.what;
  }
}

// A special key (an arrow, a function key) is no menu key, even where its low byte is one.
TEST_F(SetupRun, SpecialKeysOnlyRedrawEvenWhenTheirLowByteIsAMenuKey) {
  InstallRun install(p.platform);
  for (char menuKey : std::string("123456789EeAa")) {
    // Adding a multiple of kSpecialKey leaves the low byte as it is, so a check that cut the code
    // to a char would take these for menu keys, and E would leave a file behind.
    carryOutKey(install, kSpecialKey + menuKey);
    carryOutKey(install, kSpecialKey * 2 + menuKey);
  }
  EXPECT_EQ(install.settings, RatioConfig{});
  EXPECT_TRUE(p.directory.names().empty());
  EXPECT_EQ(p.device.keysLeft(), 0u);
}

TEST_F(SetupRun, DefaultsAreTheseFourteenBytes) {
  EXPECT_EQ(run("E"), 0);
  // The length 14 is needed: without it the string would stop at the first zero byte, after F.
  EXPECT_EQ(savedFile(), std::string("F\0\0\0\0\0\0\0\0z\0zzz", 14));
}

TEST_F(SetupRun, EverySettingLandsAtItsOffsetLittleEndian) {
  // Key 4 has to come before 6 and 7, which are refused while auto-downgrade is off. $12345678 is
  // stored as 78 56 34 12, and -2, which is FFFE in 16 bits, as FE FF. The different letters A to
  // D show a level written to the wrong offset.
  EXPECT_EQ(run("12$12345678\r3-2\r458A\r6B\r7C\r9D\rE"), 0);
  const unsigned char expected[14] = {'B', 0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF,
                                      1,   1,    'A',  1,    'B',  'C',  'D'};
  EXPECT_EQ(savedFile(), std::string(reinterpret_cast<const char*>(expected), 14));
}

// Loading must not normalise what it reads, or a plain E would alter the file. The literal is
// split after each \x00 because the a and b that follow are hex digits and would extend the
// escape.
TEST_F(SetupRun, LoadsTheExistingFileAndWritesItBackAsItWas) {
  // Odd values on purpose: a boolean byte 2 and a basis that is neither F nor B.
  const std::string odd(
      "x\x01\x02\x03\x04\x05\x06\x02\x00"
      "a\x00"
      "bcd",
      14);
  p.directory.writeFile("TALVO.cfg", odd);
  EXPECT_EQ(run("E"), 0);
  EXPECT_EQ(savedFile(), odd);
}

// Key 1 is not a plain swap of two letters: F becomes B, and another value, here x, becomes F.
TEST_F(SetupRun, AnOtherBasisLetterBecomesFOnKey1) {
  p.directory.writeFile("TALVO.cfg", std::string("x\0\0\0\0\0\0\0\0z\0zzz", 14));
  EXPECT_EQ(run("1E"), 0);
  EXPECT_EQ(savedFile()[0], 'F');
}

TEST_F(SetupRun, EReplacesALongerFileByOneRecord) {
  RatioConfig loaded{.freeAllowance = 9};
  // The file is 28 bytes long, a record of 14 and 14 more. Loading takes the record and ignores
  // the rest; saving must leave 14 bytes, not overwrite the start of the old file.
  p.directory.writeFile("TALVO.cfg", configFileOf(loaded) + "trailing bytes");
  EXPECT_EQ(run("1E"), 0);
  loaded.ratioBasis = 'B';
  EXPECT_EQ(savedFile(), configFileOf(loaded));
}

TEST_F(SetupRun, FindsTheFileInAnyCaseAndKeepsOneFile) {
  p.directory.writeFile("talvo.CFG", std::string("B\0\0\0\0\0\0\0\0z\0zzz", 14));
  EXPECT_EQ(run("E"), 0);
  // A save under the default spelling would leave two names here. The B checked below shows that
  // the file was loaded, not just replaced by defaults.
  EXPECT_EQ(p.directory.names(), std::vector<std::string>{"talvo.CFG"});
  EXPECT_EQ(p.directory.readFile("talvo.CFG")[0], 'B');
}

TEST_F(SetupRun, ALeavesTheFileByteForByte) {
  const std::string longer = std::string("B\x10\0\0\0\0\0\1\0z\0zzz", 14) + "more";
  // The last script changes the basis, the allowance and both automatic modes before A, so edits
  // must stay in memory until E.
  for (const char* keys : {"A", "a", "12500\r45A"}) {
    TestPlatform fresh;
    fresh.directory.writeFile("TALVO.cfg", longer);
    fresh.device.queueKeys(keys);
    EXPECT_EQ(runInstall(fresh.platform), 0) << keys;
    EXPECT_EQ(fresh.directory.readFile("TALVO.cfg"), longer) << keys;
  }
}

TEST_F(SetupRun, AWithoutAFileCreatesNone) {
  EXPECT_EQ(run("1A"), 0);
  EXPECT_TRUE(p.directory.names().empty());
}

TEST_F(SetupRun, EndOfInputBeforeEOrAAbortsWithCode1) {
  const std::string original("B\x10\0\0\0\0\0\1\0z\0zzz", 14);
  // At the menu, in the middle of an answer, and in a level answer.
  for (const char* keys : {"", "1", "2500", "46Q", "9"}) {
    TestPlatform fresh;
    fresh.directory.writeFile("TALVO.cfg", original);
    fresh.device.queueKeys(keys);
    // The code 1 tells a script that forgot its last key from a deliberate A, which returns 0.
    EXPECT_EQ(runInstall(fresh.platform), 1) << keys;
    EXPECT_EQ(fresh.directory.readFile("TALVO.cfg"), original) << keys;
    // Each of the two line ends at the bottom row scrolled the screen up by one row.
    std::string row23(fresh.screen().rowText(23)), row24(fresh.screen().rowText(24));
    EXPECT_EQ(row23.substr(0, 32), "YOU HAVE ABORTED INSTALL PROGRAM") << keys;
    EXPECT_EQ(row24.substr(0, 32), "NO CHANGES WERE MADE............") << keys;
  }
}

TEST_F(SetupRun, InvalidNumbersAndRefusedKeysPauseForAMessage) {
  // Three pauses are expected: one for each invalid number, and one for key 6, refused because
  // auto-downgrade is off by default.
  EXPECT_EQ(run("2x\r3x\r6E"), 0);
  EXPECT_EQ(p.device.delays(), (std::vector<int>{1500, 1500, 1500}));
  EXPECT_NE(p.device.transcript().find(" INVALID RESPONSE"), std::string::npos);
  EXPECT_NE(p.device.transcript().find("        Automatic mode must be set true"),
            std::string::npos);
}

TEST_F(SetupRun, ValidAnswersDoNotPause) {
  EXPECT_EQ(run("2500\r37\r46Q\r8X\r9Y\rE"), 0);
  EXPECT_TRUE(p.device.delays().empty());
}

TEST_F(SetupRun, AReadOnlyFileGivesTheDefaultsAndEFailsWithTheIoError) {
  const std::string original("B\x10\0\0\0\0\0\1\0Q\0zzz", 14);
  p.directory.writeFile("TALVO.cfg", original);
  p.directory.makeReadOnly("TALVO.cfg");
  // The file that could not be opened at the start raises no error there; the run goes on with
  // defaults, and the error comes when E tries to save.
  EXPECT_EQ(run("E"), EACCES);
  EXPECT_EQ(p.directory.readFile("TALVO.cfg"), original);
  const std::string line = ioErrorLine(EACCES, "creating TALVO.cfg");
  EXPECT_EQ(screenRow(24).substr(0, line.size()), line);
}

TEST_F(SetupRun, AReadOnlyFileStillShowsTheDefaultsInTheMenu) {
  p.directory.writeFile("TALVO.cfg", std::string("B\x10\0\0\0\0\0\1\0Q\0zzz", 14));
  p.directory.makeReadOnly("TALVO.cfg");
  EXPECT_EQ(run("A"), 0);
  // The file holds B, which the menu would show as BYTE; FILE shows that the default was used
  // instead.
  EXPECT_NE(p.device.transcript().find("CURRENT SETTING| FILE"), std::string::npos);
  EXPECT_EQ(p.device.transcript().find("CURRENT SETTING| BYTE"), std::string::npos);
}

TEST_F(SetupRun, AThirteenByteFileEndsAtStartWithTheIoError) {
  const std::string cut("B\x10\0\0\0\0\0\1\0Q\0zz", 13);
  p.directory.writeFile("TALVO.cfg", cut);
  // One byte less than a record is an error, not a reason to fall back on defaults. The run ends
  // before the menu is drawn, so the queued E has no effect.
  EXPECT_EQ(run("E"), kShortReadError);
  EXPECT_EQ(p.directory.readFile("TALVO.cfg"), cut);
  EXPECT_EQ(p.device.transcript().find("CHOOSE OPTION"), std::string::npos);
  const std::string line = ioErrorLine(kShortReadError, "reading TALVO.cfg");
  EXPECT_NE(p.device.transcript().find(line), std::string::npos);
}

TEST_F(SetupRun, AFailedWriteOnEEndsWithTheIoErrorAndKeepsTheOldFile) {
  const std::string original = configFileOf(RatioConfig{});
  p.directory.writeFile("TALVO.CFG", original);
  // The failure is tied to the new file's name, and TALVO.CFG must come through with its old
  // bytes, not half written.
  p.files.failOn(FileOperation::kWrite, kNewSetupConfigFileName, ENOSPC);
  int code = run("1E");
  EXPECT_NE(code, 0);
  EXPECT_EQ(p.directory.readFile("TALVO.CFG"), original);
  // The number in the message must be the same code that the run returned.
  EXPECT_NE(p.device.transcript().find("Runtime error " + std::to_string(code) + " at "),
            std::string::npos);
}

// A write error may show up only at close, so a failed close must count as a failed save and
// return its own error code.
TEST_F(SetupRun, AFailedCloseOnEEndsWithTheIoError) {
  p.files.failOn(FileOperation::kClose, kNewSetupConfigFileName, EIO);
  EXPECT_EQ(run("1E"), EIO);
  EXPECT_FALSE(p.directory.exists("TALVO.cfg"));
  EXPECT_NE(p.device.transcript().find("Runtime error " + std::to_string(EIO) + " at "),
            std::string::npos);
}

}  // namespace
}  // namespace talvo
