// What the sysop sees: the framed menu cell by cell, prompts wrapping and scrolling inside
// the inner window, and the abort lines at the bottom of the whole screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/files/posix_dos_files.h"
#include "setup/setup_program.h"
#include "tests/support/console/recording_console_device.h"
#include "tests/support/files/scratch_directory.h"

namespace talvo {
namespace {

// Edges in whole-screen coordinates, counted from 1 with both ends included: 68 - 12 + 1 gives 57
// columns and 23 - 2 + 1 gives 22 rows.
constexpr int kInnerLeft = 12, kInnerRight = 68, kInnerTop = 2, kInnerBottom = 23;
constexpr std::uint8_t kBlack = 0, kGreen = 2, kLightGrey = 7, kLightBlue = 9, kLightGreen = 10,
                       kYellow = 14, kWhite = 15;

// Keeps every screen the program showed: before each key read, each pause and at the end.
class ScreenKeepingDevice : public testing::RecordingConsoleDevice {
 public:
  // The base class still does its own recording first. The screen is stored as a copy because the
  // console goes on changing the one it passes in.
  void present(const VirtualScreen& screen) override {
    RecordingConsoleDevice::present(screen);
    shown.push_back(screen);
  }
  // In the order shown: the front is the menu before the first key is read.
  std::vector<VirtualScreen> shown;
};

class SetupScreen : public ::testing::Test {
 protected:
  int run(const std::string& keys) {
    device.queueKeys(keys);
    return runInstall(platform);
  }
  const VirtualScreen& finalScreen() const { return console.screen(); }
  // The first screen shown that has text at a whole-screen row.
  const VirtualScreen* firstShownWith(const std::string& text, int row) const {
    // Searches the one row only, so the position of the text is tested too. The pointer goes into
    // device.shown and holds until another screen is stored there; null means no match, so callers
    // assert on it before use.
    for (const VirtualScreen& screen : device.shown)
      if (std::string(screen.rowText(row)).find(text) != std::string::npos) return &screen;
    return nullptr;
  }

  // Declaration order matters here: files takes its path from directory, console works on device,
  // and platform is made from files and console, so each must be built before the member that uses
  // it.
  testing::ScratchDirectory directory;
  PosixDosFiles files{directory.path()};
  ScreenKeepingDevice device;
  Console console{device};
  Platform platform{files, console, nullptr, {}, {}};
};

// Gives text without colours, one line for each row, for use in failure messages.
std::string dump(const VirtualScreen& screen) {
  std::string all;
  for (int row = 1; row <= kScreenRows; ++row) all += std::string(screen.rowText(row)) + "\n";
  return all;
}

// text at column 12 of a whole-screen row in a foreground on black, and blanks after it
// up to the inner window's right edge.
void expectInnerLine(const VirtualScreen& screen, int row, const std::string& text,
                     std::uint8_t foreground, bool blink = false) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Cell& cell = screen.cell(kInnerLeft + int(i), row);
    // Both sides are compared as unsigned bytes, so a glyph such as 0xCD matches even where char
    // is signed.
    EXPECT_EQ(cell.glyph, std::uint8_t(text[i])) << "row " << row << " column " << i + 12;
    EXPECT_EQ(cell.attribute, (Attribute{foreground, blink, kBlack}))
        << "row " << row << " column " << i + 12 << " '" << text << "'";
  }
  // Past the text only the glyph is checked, not the colour. With an empty text the loop above
  // does nothing, so the foreground passed for a blank row has no effect; with 57 characters this
  // loop does nothing.
  for (int column = kInnerLeft + int(text.size()); column <= kInnerRight; ++column) {
    EXPECT_EQ(screen.cell(column, row).glyph, ' ') << "row " << row << " column " << column;
  }
}

// As wide as the inner window, so a rule fills its row from edge to edge.
const std::string kRule(57, '\xCD');

struct MenuLine {
  int row;
  std::string text;
  std::uint8_t foreground;
};

// Rows are those of the whole screen. Row 13 has no key of its own because its level is asked for
// when key 8 switches the bulletin on.
std::vector<MenuLine> menuWithDefaults() {
  return {
      {3, "               TALVO-250 SET-UP PROGRAM", kWhite},
      {4, kRule, kGreen},
      {5, " 1:  FILE OR KILOBYTE RATIO       CURRENT SETTING| FILE", kYellow},
      {6, " 2:  # OF FILES OR KILOBYTES FREE CURRENT SETTING| 0", kYellow},
      {7, " 3:  RATIO {UPLOAD:DOWNLOAD}      CURRENT SETTING| 1:0", kYellow},
      {8, " 4:  AUTO-DOWNGRADE MODE          CURRENT SETTING| FALSE", kLightGreen},
      {9, " 5:  AUTO-UPGRADE MODE            CURRENT SETTING| FALSE", kLightGreen},
      {10, " 6:  DOWNGRADE TO LEVEL           CURRENT SETTING| z", kLightGreen},
      {11, " 7:  REINSTATE TO LEVEL           CURRENT SETTING| z", kLightGreen},
      {12, " 8:  CREATE TALVO BULLETIN        CURRENT SETTING| FALSE", kYellow},
      {13, "     TALVO LEVEL                  CURRENT SETTING| z", kYellow},
      {14, " 9:  ACCESS LEVEL TO SKIP         CURRENT SETTING| z", kYellow},
      {15, " E:  EXIT AND WRITE CONFIGURATION TO FILE ", kWhite},
      {16, " A:  ABORT WITHOUT CHANGE                 ", kWhite},
      {17, kRule, kGreen},
      {18, "              CHOOSE OPTION TO CHANGE", kLightBlue},
  };
}

TEST_F(SetupScreen, FirstMenuWithoutAFileShowsTheDefaultsInTheirColours) {
  EXPECT_EQ(run("A"), 0);
  ASSERT_FALSE(device.shown.empty());
  const VirtualScreen& menu = device.shown.front();  // shown while waiting for the key
  expectInnerLine(menu, 2, "", kBlack);              // the line feed's empty first row
  for (const MenuLine& line : menuWithDefaults()) {
    expectInnerLine(menu, line.row, line.text, line.foreground);
  }
  for (int row = 19; row <= kInnerBottom; ++row) expectInnerLine(menu, row, "", kBlack);
  // The cursor waits on the row below the last menu line.
  EXPECT_EQ(menu.cursorRow(), 19);
  EXPECT_EQ(menu.cursorColumn(), kInnerLeft);
  EXPECT_EQ(menu.window(), (TextWindow{12, 2, 68, 23}));
  EXPECT_EQ(menu.attribute().foreground, kLightBlue);
  // Prints the whole menu once if a check above failed, since messages about single cells are hard
  // to picture.
  EXPECT_FALSE(HasFailure()) << dump(menu);
}

TEST_F(SetupScreen, TheFrameIsGreenTwoColumnsAtTheSidesAndOneRowAtTopAndBottom) {
  EXPECT_EQ(run("A"), 0);
  const VirtualScreen& menu = device.shown.front();
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      // The outer box covers columns 10 to 70 and rows 1 to 24. Taking the inner window out of it
      // leaves columns 10, 11, 69 and 70 and rows 1 and 24 in green, while row 25 and the columns
      // further out stay black.
      bool inFrame = column >= 10 && column <= 70 && row >= 1 && row <= 24;
      bool inInner =
          column >= kInnerLeft && column <= kInnerRight && row >= kInnerTop && row <= kInnerBottom;
      std::uint8_t expected = inFrame && !inInner ? kGreen : kBlack;
      const Cell& cell = menu.cell(column, row);
      EXPECT_EQ(cell.attribute.background, expected) << "column " << column << " row " << row;
      if (inFrame && !inInner) {
        EXPECT_EQ(cell.glyph, ' ') << "column " << column << " row " << row;
      }
    }
  }
}

TEST_F(SetupScreen, MenuShowsLoadedValuesAndAnEmptyBasisForAnOtherLetter) {
  // Read as little-endian, D2 04 00 00 is 0x04D2, or 1234, and F6 FF is 0xFFF6, or -10 as a signed
  // 16-bit number. Octal escapes stop at a letter, so \1ABC needs no split literal as a hex escape
  // would.
  const std::string loaded("x\xD2\x04\0\0\xF6\xFF\1\1Q\1ABC", 14);  // 1234, -10
  directory.writeFile("TALVO.cfg", loaded);
  EXPECT_EQ(run("A"), 0);
  const VirtualScreen& menu = device.shown.front();
  // The basis x is neither F nor B, so nothing follows the bar; the check for blanks after the
  // text proves it.
  expectInnerLine(menu, 5, " 1:  FILE OR KILOBYTE RATIO       CURRENT SETTING| ", kYellow);
  expectInnerLine(menu, 6, " 2:  # OF FILES OR KILOBYTES FREE CURRENT SETTING| 1234", kYellow);
  expectInnerLine(menu, 7, " 3:  RATIO {UPLOAD:DOWNLOAD}      CURRENT SETTING| 1:-10", kYellow);
  expectInnerLine(menu, 8, " 4:  AUTO-DOWNGRADE MODE          CURRENT SETTING| TRUE", kLightGreen);
  expectInnerLine(menu, 9, " 5:  AUTO-UPGRADE MODE            CURRENT SETTING| TRUE", kLightGreen);
  expectInnerLine(menu, 10, " 6:  DOWNGRADE TO LEVEL           CURRENT SETTING| A", kLightGreen);
  expectInnerLine(menu, 11, " 7:  REINSTATE TO LEVEL           CURRENT SETTING| B", kLightGreen);
  expectInnerLine(menu, 12, " 8:  CREATE TALVO BULLETIN        CURRENT SETTING| TRUE", kYellow);
  expectInnerLine(menu, 13, "     TALVO LEVEL                  CURRENT SETTING| Q", kYellow);
  expectInnerLine(menu, 14, " 9:  ACCESS LEVEL TO SKIP         CURRENT SETTING| C", kYellow);
}

TEST_F(SetupScreen, Key1ShowsByteInTheRedrawnMenu) {
  EXPECT_EQ(run("1A"), 0);
  // Screen 0 was shown before key 1 and screen 1 after it. The size is asserted because indexing
  // past the end would be undefined.
  ASSERT_GE(device.shown.size(), 2u);
  expectInnerLine(device.shown[1], 5, " 1:  FILE OR KILOBYTE RATIO       CURRENT SETTING| BYTE",
                  kYellow);
}

TEST_F(SetupScreen, Key9PromptWrapsAtTheInnerWindowsRightEdge) {
  EXPECT_EQ(run("9M\rA"), 0);
  const VirtualScreen* asking = firstShownWith("CASE SENSITIVE", 21);
  ASSERT_NE(asking, nullptr);
  expectInnerLine(*asking, 19, " ENTER USER ACCESS LEVEL: ALL USERS AT THIS LEVEL AND", kWhite);
  // This row is exactly 57 characters long, so it fills the window and CASE continues at column 12
  // of row 21.
  expectInnerLine(*asking, 20, " ABOVE WILL BE EXEMPT FROM RATIO!!!    REMEMBER GT IS    ", kWhite);
  expectInnerLine(*asking, 21, " CASE SENSITIVE!!! | ", kWhite);
  // The frame beside the wrapped row is untouched.
  EXPECT_EQ(asking->cell(69, 20).attribute.background, kGreen);
  EXPECT_EQ(asking->cell(69, 20).glyph, ' ');
  EXPECT_EQ(asking->cursorRow(), 21);
  // The last prompt row is 21 characters long, which puts the cursor at column 33. The M is not
  // echoed yet, as this is the first screen that holds the whole prompt.
  EXPECT_EQ(asking->cursorColumn(), kInnerLeft + 21);
}

TEST_F(SetupScreen, PromptsOfKeys6And8KeepTheMenusLightBlue) {
  // Key 4 must come first, since key 6 is refused with auto-downgrade off.
  EXPECT_EQ(run("46Q\r8X\rA"), 0);
  const VirtualScreen* key6 = firstShownWith("lowered to |", 21);
  ASSERT_NE(key6, nullptr);
  // The same colour as the menu's last line, unlike the prompts of keys 2 and 9, which are white.
  expectInnerLine(*key6, 19, "         Remember GT is case sensitive!!", kLightBlue);
  expectInnerLine(*key6, 20, "      Enter access level you wish TALVO to be", kLightBlue);
  expectInnerLine(*key6, 21, "      lowered to | ", kLightBlue);
  const VirtualScreen* key8 = firstShownWith("create the TALVO bulletin :", 20);
  ASSERT_NE(key8, nullptr);
  expectInnerLine(*key8, 19, "  Please enter the access level that TALVO will use to", kLightBlue);
  expectInnerLine(*key8, 20, "  create the TALVO bulletin :", kLightBlue);
}

TEST_F(SetupScreen, AnInvalidNumberBlinksRedDuringThePause) {
  EXPECT_EQ(run("2x\rA"), 0);
  // The final screen belongs to the abort, so the one shown for the pause is looked up among those
  // kept.
  const VirtualScreen* paused = firstShownWith("INVALID RESPONSE", 21);
  ASSERT_NE(paused, nullptr);
  expectInnerLine(*paused, 19, "    ENTER # OF KILOBYTES OR FILES USERS MAY DOWNLOAD", kWhite);
  expectInnerLine(*paused, 20, "    BEFORE RATIO WILL BE INVOKED | x", kWhite);  // the echo
  expectInnerLine(*paused, 21, " INVALID RESPONSE", 4, true);
}

TEST_F(SetupScreen, Key7RefusedShowsTheBlinkingLineDuringThePause) {
  // Key 5 turns on auto-upgrade, which alone does not permit key 7. The refusal comes without a
  // prompt, so its message stands on row 19, directly below the menu, and the A is then read as a
  // menu key.
  EXPECT_EQ(run("57A"), 0);
  const VirtualScreen* paused = firstShownWith("Automatic mode must be set true", 19);
  ASSERT_NE(paused, nullptr);
  expectInnerLine(*paused, 19, "        Automatic mode must be set true", 4, true);
}

// A long answer runs past the inner window's bottom row: the window scrolls, the frame
// stays where it is.
TEST_F(SetupScreen, APromptRunningPastTheBottomRowScrollsTheInnerWindow) {
  std::string keys = "2";
  // The prompt's second row takes 35 of 57 columns, which leaves room for 22 digits. The 228
  // digits then split into 22, three rows of 57 and a last 35. A number that long is far above
  // 2147483647, so it is also sure to be refused.
  keys.append(4 * 57, '7');
  keys.append("\rA");
  EXPECT_EQ(run(keys), 0);
  const VirtualScreen* paused = firstShownWith("INVALID RESPONSE", kInnerBottom);
  ASSERT_NE(paused, nullptr) << "no pause with the message on the bottom row";
  expectInnerLine(*paused, kInnerBottom, " INVALID RESPONSE", 4, true);
  // 22 digits after the prompt, three full rows, 35 on the row where Enter was pressed.
  expectInnerLine(*paused, kInnerBottom - 1, std::string(35, '7'), kWhite);
  expectInnerLine(*paused, kInnerBottom - 2, std::string(57, '7'), kWhite);
  // Rows 2 to 4 held the empty row, the title and the rule: all scrolled out.
  EXPECT_EQ(std::string(paused->rowText(2)).find("TALVO-250"), std::string::npos);
  EXPECT_EQ(std::string(paused->rowText(3)).find("TALVO-250"), std::string::npos);
  // The text moved up by two rows. Had the whole screen scrolled instead of the inner window, the
  // title would now stand on row 1.
  EXPECT_EQ(std::string(paused->rowText(1)), std::string(80, ' '));
  for (int column = 10; column <= 70; ++column) {
    EXPECT_EQ(paused->cell(column, 1).attribute.background, kGreen) << column;
    EXPECT_EQ(paused->cell(column, 24).attribute.background, kGreen) << column;
  }
  // Columns 11 and 69 touch the inner window, so a scroll or a wrap one column too wide would
  // damage them first.
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(paused->cell(11, row).attribute.background, kGreen) << row;
    EXPECT_EQ(paused->cell(69, row).attribute.background, kGreen) << row;
  }
  EXPECT_FALSE(HasFailure()) << dump(*paused);
}

TEST_F(SetupScreen, AbortLinesAreAtTheBottomOfTheWholeScreenInLightGrey) {
  EXPECT_EQ(run("A"), 0);
  const VirtualScreen& screen = finalScreen();
  // This line is written on row 25, moves to row 24 with its own line end and to row 23 with that
  // of the second line. Both are 32 characters long, so 48 blanks complete the 80 columns.
  const std::string first = "YOU HAVE ABORTED INSTALL PROGRAM";
  const std::string second = "NO CHANGES WERE MADE............";
  // Each line end at the bottom row scrolls the whole screen up by one row.
  EXPECT_EQ(std::string(screen.rowText(23)).substr(0, 80), first + std::string(48, ' '));
  EXPECT_EQ(std::string(screen.rowText(24)).substr(0, 80), second + std::string(48, ' '));
  EXPECT_EQ(std::string(screen.rowText(25)), std::string(80, ' '));
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(screen.cell(1 + i, 23).attribute.foreground, kLightGrey);
    EXPECT_EQ(screen.cell(1 + i, 24).attribute.foreground, kLightGrey);
  }
  // The menu went up with it: the title stood on row 3.
  EXPECT_NE(std::string(screen.rowText(1)).find("TALVO-250 SET-UP PROGRAM"), std::string::npos);
  // The inner window has been given up, so cursor positions count from the corner of the whole
  // screen again.
  EXPECT_EQ(screen.window(), (TextWindow{1, 1, 80, 25}));
  EXPECT_EQ(screen.cursorRow(), 25);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

// After E the window is widened and the cursor set below the menu, which stays in place. After A,
// by contrast, two line ends push the menu up by two rows.
TEST_F(SetupScreen, SaveLeavesTheWholeScreenWithTheCursorOnRow23) {
  EXPECT_EQ(run("E"), 0);
  EXPECT_EQ(finalScreen().window(), (TextWindow{1, 1, 80, 25}));
  EXPECT_EQ(finalScreen().cursorRow(), 23);
  EXPECT_EQ(finalScreen().cursorColumn(), 1);
  EXPECT_NE(std::string(finalScreen().rowText(18)).find("CHOOSE OPTION TO CHANGE"),
            std::string::npos);  // no message, nothing scrolled
}

}  // namespace
}  // namespace talvo
