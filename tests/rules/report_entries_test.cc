// The texts of TALVO.RPT and EXTALVO.RPT, byte for byte.
#include "rules/report_entries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/gt_files.h"
#include "tests/support/rules_text.h"

namespace talvo {
namespace {

// A caller at M; the name padded with NUL bytes, as GT pads names.
UserRecord caller() {
  // The counters stand in the order the entry prints them: 120 kB in 2 files up, 4800 kB in 12
  // files down. The space that ends the time is part of the field and shows up before CR LF in the
  // expected logon lines.
  return testing::recordOf({"BOB BROWN", 'M', 120, 2, 4800, 12, "21-DEC-26", "18:42 "});
}

// Sets the number and its text together, so the two agree unless a test changes one of them
// afterwards. The value is passed in, not worked out from the caller's counters.
RatioResults ratio(std::int32_t value) {
  RatioResults results;
  results.ratioValue = value;
  results.ratioText = std::to_string(value);
  return results;
}

// 31 - 9 = 22 NUL bytes, which the expected texts must hold explicitly because a string literal
// would hide them.
const std::string kNamePadding(22, '\0');  // "BOB BROWN" is 9 of the 31 bytes

TEST(OffenderHeading, NamesTheBasis) {
  const std::string underscores(58, '_');
  for (char basis : {'F', 'f'}) {
    EXPECT_EQ(offenderHeading({.ratioBasis = std::uint8_t(basis)}),
              "            THE FOLLOWING IS A LIST OF FILE TALVOS\r\n" + underscores + "\r\n");
  }
  for (char basis : {'B', 'b'}) {
    EXPECT_EQ(offenderHeading({.ratioBasis = std::uint8_t(basis)}),
              "            THE FOLLOWING IS A LIST OF BYTE TALVOS\r\n" + underscores + "\r\n");
  }
}

TEST(OffenderHeading, NoneForAnotherBasis) {
  // 0xC6 is 'F' (0x46) with the top bit set: a fold that dropped that bit would wrongly give the
  // heading for files. The values are ints so that a failure prints the number.
  for (int basis : {int('Z'), int('K'), 0, 0xC6}) {  // 0xC6 is no letter for the fold
    EXPECT_EQ(offenderHeading({.ratioBasis = std::uint8_t(basis)}), "") << basis;
  }
}

TEST(OffenderEntry, SevenLinesWithTheRatio) {
  // The 6 comes from the results handed over. It matches 12 / 2 files; the kilobytes of the same
  // caller would give 4800 / 120 = 40.
  EXPECT_EQ(offenderEntry(caller(), ratio(6)),
            "   This record :BOB BROWN" + kNamePadding +
                "\r\n"
                "   Last logon  : 21-DEC-26 at 18:42 \r\n"
                "   Access level M\r\n"
                "   Kilobytes uploaded 120 in 2 files\r\n"
                "   Kilobytes downloaded 4800 in 12 files\r\n"
                "   USER'S RATIO IS 1:6\r\n"
                "______________________________________________\r\n");
}

// A name is the caller's own text: its control bytes reach the report, which sysops read in
// a terminal, as spaces; GT's NUL padding stays as it is.
TEST(OffenderEntry, ControlBytesOfTheNameAreShownAsSpaces) {
  UserRecord r = caller();
  // Eleven bytes, so they cover all nine of "BOB BROWN" and leave only NUL padding behind them.
  const std::string name = "BOB\x1b[2J\x07\x7f\rX";
  std::copy(name.begin(), name.end(), r.userName.begin());
  const std::string entry = offenderEntry(r, ratio(6));
  const std::string shownName = "BOB [2J   X" + std::string(31 - name.size(), '\0');
  // 16 bytes of label, 31 of name and 2 of CR LF. Each control byte becomes one space, so the name
  // keeps its length: ESC gives one space, and BEL, DEL and CR give the three before the X.
  EXPECT_EQ(entry.substr(0, 16 + 31 + 2), "   This record :" + shownName + "\r\n");
  // The name is searched for here because this entry opens with another line.
  EXPECT_NE(reinstatedEntry(r, ratio(6)).find(shownName), std::string::npos);
}

TEST(OffenderEntry, WithoutUploadsTheRatioCannotBeComputed) {
  UserRecord r = caller();
  // The kilobytes uploaded stay at 120, so only the file counter is zero.
  r.filesUploaded = 0;
  RatioResults results = ratio(9);  // ratioText left from an earlier record: must not show
  results.ratioValue = 0;
  std::string entry = offenderEntry(r, results);
  EXPECT_NE(entry.find("\r\n   USER'S RATIO CANNOT BE COMPUTED WHEN THERE IS 0 UPLOADS\r\n"
                       "______________________________________________\r\n"),
            std::string::npos);
  // Nothing else in the entry contains "1:", not even the time 18:42, so a match could only be the
  // leftover "1:9".
  EXPECT_EQ(entry.find("1:"), std::string::npos);
}

TEST(OffenderEntry, KilobyteRatioOf65535IsWrittenInFull) {
  UserRecord r = caller();
  r.kbUploaded = 1;
  // Read as a signed 16-bit number this counter would print as -1.
  r.kbDownloaded = 65535;
  std::string entry = offenderEntry(r, ratio(65535));
  EXPECT_NE(entry.find("   Kilobytes downloaded 65535 in 12 files\r\n"), std::string::npos);
  EXPECT_NE(entry.find("   USER'S RATIO IS 1:65535\r\n"), std::string::npos);
}

TEST(OffenderEntry, NegativeCountersKeepTheirSign) {
  UserRecord r = caller();
  // The lowest value of a signed 16-bit counter; printed as unsigned it would read 32768, and the
  // -1 below 65535.
  r.kbUploaded = -32768;
  r.filesUploaded = -1;
  std::string entry = offenderEntry(r, ratio(-3));
  EXPECT_NE(entry.find("   Kilobytes uploaded -32768 in -1 files\r\n"), std::string::npos);
  EXPECT_NE(entry.find("   USER'S RATIO IS 1:-3\r\n"), std::string::npos);
}

// The name line is 16 + 31 bytes before CR LF whatever the name holds: NUL padding, space
// padding, a full field, bytes above 127.
TEST(OffenderEntry, NameLineAlwaysCarriesAll31Bytes) {
  // The last name has NUL bytes in its middle and an X behind them: code that took the first NUL
  // for the end of the name would lose the X and shorten the line.
  const std::string names[] = {std::string("A"), std::string(31, 'N'),
                               std::string("JOHN SMITH") + std::string(21, ' '),
                               std::string("J\x81RGEN \xE1") + std::string(3, '\0') + "X"};
  for (const std::string& name : names) {
    UserRecord r = caller();
    testing::putText(r.userName, name, '\0');
    std::string entry = offenderEntry(r, ratio(6));
    std::string nameLine = entry.substr(0, entry.find("\r\n"));
    // An ASSERT, because substr(16) below throws on a line shorter than 16 bytes.
    ASSERT_EQ(nameLine.size(), 16u + 31u) << name;
    EXPECT_EQ(nameLine.substr(16), std::string(textOf(r.userName)));
  }
}

TEST(ReinstatedEntry, SevenLinesWithoutUnderscores) {
  // With 3 files down and 10 up the whole-number quotient is 0, so "1:0" is a real ratio here and
  // must be printed, unlike the zero of an offender without uploads.
  UserRecord r = caller();
  r.accessLevel = 'X';
  r.filesUploaded = 10;
  r.filesDownloaded = 3;
  EXPECT_EQ(reinstatedEntry(r, ratio(0)),
            "FOLLOWING USER HAS UPLOADED ENOUGH TO NO LONGER BE A TALVO\r\n"
            "   This record :BOB BROWN" +
                kNamePadding +
                "\r\n"
                "   Last logon  : 21-DEC-26 at 18:42 \r\n"
                "   Access level X\r\n"
                "   Kilobytes uploaded 120 in 10 files\r\n"
                "   Kilobytes downloaded 4800 in 3 files\r\n"
                "   USER'S RATIO IS 1:0\r\n");
}

TEST(UpgradeNote, ThreeLines) {
  // The note opens and closes with an empty line, which sets it apart from the entries around it.
  EXPECT_EQ(upgradeNote(), "\r\n   **** USER HAS BEEN AUTOMATICALLY UPGRADED ****\r\n\r\n");
}

TEST(CutOffRunLine, NamesTheRunAndItsChangesInOneLine) {
  // The adjacent literals join into one line with a single CR LF at its end. The second case has a
  // count of 1, which takes the singular CHANGE.
  EXPECT_EQ(cutOffRunLine("RUN", "2027-01-01T03:00:00Z", 4),
            "**** THE RUN OF 2027-01-01T03:00:00Z WAS CUT OFF AFTER 4 CHANGES - SEE "
            "talvo-users --history ****\r\n");
  EXPECT_EQ(cutOffRunLine("UNDO", "2027-01-01T04:00:00Z", 1),
            "**** THE UNDO OF 2027-01-01T04:00:00Z WAS CUT OFF AFTER 1 CHANGE - SEE "
            "talvo-users --history ****\r\n");
}

}  // namespace
}  // namespace talvo
