#include "setup/menu.h"

#include <cstdint>

namespace talvo {

namespace {

constexpr int kWhite = 15;
constexpr int kGreen = 2;
constexpr int kYellow = 14;
constexpr int kLightGreen = 10;
constexpr int kLightBlue = 9;
constexpr int kBlack = 0;

void useWindow(Console& console, const TextWindow& window, int background) {
  console.window(window.left, window.top, window.right, window.bottom);
  console.textBackground(background);
  console.clearScreen();
}

// A row of '═' exactly as wide as the inner window, so the cursor wraps to the next row.
void writeRule(Console& console) {
  console.textColor(kGreen);
  console.write(std::string(kMenuWindow.right - kMenuWindow.left + 1, '\xCD'));
}

std::string trueFalse(std::uint8_t flag) { return flag != 0 ? "TRUE" : "FALSE"; }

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
  writeSetting(console, kYellow, " 1:  FILE OR KILOBYTE RATIO       ", basisText(s.ratioBasis));
  writeSetting(console, kYellow, " 2:  # OF FILES OR KILOBYTES FREE ",
               std::to_string(s.freeAllowance));
  writeSetting(console, kYellow, " 3:  RATIO {UPLOAD:DOWNLOAD}      ",
               "1:" + std::to_string(s.ratioFactor));
  writeSetting(console, kLightGreen, " 4:  AUTO-DOWNGRADE MODE          ",
               trueFalse(s.autoDowngrade));
  writeSetting(console, kLightGreen, " 5:  AUTO-UPGRADE MODE            ",
               trueFalse(s.autoUpgrade));
  writeSetting(console, kLightGreen, " 6:  DOWNGRADE TO LEVEL           ", level(s.downgradeLevel));
  writeSetting(console, kLightGreen, " 7:  REINSTATE TO LEVEL           ", level(s.reinstateLevel));
  writeSetting(console, kYellow, " 8:  CREATE TALVO BULLETIN        ", trueFalse(s.createBulletin));
  writeSetting(console, kYellow, "     TALVO LEVEL                  ", level(s.offenderLevel));
  writeSetting(console, kYellow, " 9:  ACCESS LEVEL TO SKIP         ", level(s.exemptLevel));
}

}  // namespace

std::string basisText(std::uint8_t ratioBasis) {
  if (ratioBasis == 'F') return "FILE";
  if (ratioBasis == 'B') return "BYTE";
  return "";
}

void drawMenu(InstallRun& run) {
  Console& console = run.console;
  useWindow(console, kFrameWindow, kGreen);
  useWindow(console, kMenuWindow, kBlack);
  console.textColor(kWhite);
  console.write("\n");  // leaves the first row of the inner window empty
  console.writeLine("               TALVO-250 SET-UP PROGRAM");
  writeRule(console);
  writeSettings(console, run.settings);
  writeOption(console, kWhite, " E:  EXIT AND WRITE CONFIGURATION TO FILE ");
  writeOption(console, kWhite, " A:  ABORT WITHOUT CHANGE                 ");
  writeRule(console);
  writeOption(console, kLightBlue, "              CHOOSE OPTION TO CHANGE");
}

}  // namespace talvo
