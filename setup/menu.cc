/*
 * Draws the whole set-up menu afresh from the settings, which it only reads. The outer window is
 * filled first and the inner one over it, so the uncovered edge forms the frame. The lines then
 * follow from top to bottom, placed by the cursor alone, so adding or dropping one shifts all that
 * come after it.
 */
#include "setup/menu.h"

#include <cstdint>

#include "common/console_layout.h"

namespace talvo {

namespace {

void useWindow(Console& console, const TextWindow& window, int background) {
  console.window(window.left, window.top, window.right, window.bottom);
  // The background must be set before the clearing, which fills the window with it.
  console.textBackground(background);
  console.clearScreen();
}

// A row of '═' exactly as wide as the inner window, so the cursor wraps to the next row.
void writeRule(Console& console) {
  console.textColor(kFrameColour);
  // Both edges belong to the window, hence the + 1: columns 3 to 78 would make 76 characters. A
  // writeLine here would add an empty row after the wrap.
  console.write(std::string(kMenuWindow.right - kMenuWindow.left + 1, '\xCD'));
}

// The same nonzero test as toggle in key_actions.cc, so display and key agree on odd bytes.
std::string trueFalse(std::uint8_t flag) { return flag != 0 ? "TRUE" : "FALSE"; }

// The count of 1 keeps even a zero byte, which would end a C string at once.
std::string level(std::uint8_t byte) { return std::string(1, char(byte)); }

void writeOption(Console& console, int colour, const std::string& text) {
  console.textColor(colour);
  console.writeLine(text);
}

// One option line: its label, padded to the column of "CURRENT SETTING| ", and the value.
void writeSetting(Console& console, int colour, const char* label, const std::string& value) {
  console.textColor(colour);
  console.writeLine(std::string(label) + "CURRENT SETTING| " + value);
}

void writeSettings(Console& console, const RatioConfig& s) {
  writeSetting(console, kBasisSettingsColour, " 1:  FILE OR KILOBYTE RATIO       ",
               basisText(s.ratioBasis));
  writeSetting(console, kBasisSettingsColour, " 2:  # OF FILES OR KILOBYTES FREE ",
               std::to_string(s.freeAllowance));
  // A factor of 5 is shown as "1:5".
  writeSetting(console, kBasisSettingsColour, " 3:  RATIO {UPLOAD:DOWNLOAD}      ",
               "1:" + std::to_string(s.ratioFactor));
  writeSetting(console, kAutomaticSettingsColour, " 4:  AUTO-DOWNGRADE MODE          ",
               trueFalse(s.autoDowngrade));
  writeSetting(console, kAutomaticSettingsColour, " 5:  AUTO-UPGRADE MODE            ",
               trueFalse(s.autoUpgrade));
  writeSetting(console, kAutomaticSettingsColour, " 6:  DOWNGRADE TO LEVEL           ",
               level(s.downgradeLevel));
  writeSetting(console, kAutomaticSettingsColour, " 7:  REINSTATE TO LEVEL           ",
               level(s.reinstateLevel));
  writeSetting(console, kBasisSettingsColour, " 8:  CREATE TALVO BULLETIN        ",
               trueFalse(s.createBulletin));
  // Has no key number of its own, because key 8 asks for this level when it switches the bulletin
  // on.
  writeSetting(console, kBasisSettingsColour, "     TALVO LEVEL                  ",
               level(s.offenderLevel));
  writeSetting(console, kBasisSettingsColour, " 9:  ACCESS LEVEL TO SKIP         ",
               level(s.exemptLevel));
}

}  // namespace

std::string basisText(std::uint8_t ratioBasis) {
  if (ratioBasis == 'F') return "FILE";
  if (ratioBasis == 'B') return "BYTE";
  // Such a byte can come from the file; the menu then shows an empty value until key 1 sets 'F'.
  return "";
}

void drawMenu(InstallRun& run) {
  Console& console = run.console;
  useWindow(console, kFrameWindow, kFrameColour);
  // Comes last because this window stays current: questions and messages of the key actions are
  // written inside it.
  useWindow(console, kMenuWindow, kMenuBackground);
  console.textColor(kMenuTitleColour);
  console.write("\n");  // leaves the first row of the inner window empty
  console.writeLine("               TALVO-250 SET-UP PROGRAM");
  writeRule(console);
  writeSettings(console, run.settings);
  writeOption(console, kMenuTitleColour, " E:  EXIT AND WRITE CONFIGURATION TO FILE ");
  writeOption(console, kMenuTitleColour, " A:  ABORT WITHOUT CHANGE                 ");
  writeRule(console);
  // The colour stays set after the return, and the prompts of keys 6 and 7 are written in it.
  writeOption(console, kChooseOptionColour, "              CHOOSE OPTION TO CHANGE");
}

}  // namespace talvo
