#include "setup/setup_program.h"

#include <optional>

#include "common/console_layout.h"
#include "platform/program_end.h"
#include "setup/key_actions.h"
#include "setup/menu.h"
#include "setup/settings_file.h"

namespace talvo {

namespace {

void useWholeScreen(Console& console) {
  console.window(kWholeScreen.left, kWholeScreen.top, kWholeScreen.right, kWholeScreen.bottom);
}

void showAbortLines(InstallRun& run) {
  Console& console = run.console;
  useWholeScreen(console);
  console.textColor(kEndLinesColour);
  console.gotoXY(1, kEndLineRow);
  console.writeLine("YOU HAVE ABORTED INSTALL PROGRAM");
  console.writeLine("NO CHANGES WERE MADE............");
}

void clearWholeScreen(Console& console) {
  useWholeScreen(console);
  console.textBackground(kBlack);
  console.clearScreen();
}

[[noreturn]] void runMenu(InstallRun& run) {
  for (;;) {
    drawMenu(run);
    std::optional<int> key = run.console.readKey();
    if (!key) endOfInput(run);
    carryOutKey(run, *key);
  }
}

// A file error's line goes to the bottom of the whole screen, below the menu.
void showEndLine(Console& console, const std::string& line) {
  useWholeScreen(console);
  console.gotoXY(1, kEndLineRow);
  console.writeLine(line);
}

}  // namespace

void abortSetup(InstallRun& run) {
  showAbortLines(run);
  throw ProgramEnd(0);
}

void endOfInput(InstallRun& run) {
  showAbortLines(run);
  throw ProgramEnd(1);
}

int runInstall(Platform& platform) {
  InstallRun run(platform);
  int exitCode = 0;
  try {
    clearWholeScreen(run.console);
    loadSettings(run);
    runMenu(run);
  } catch (const ProgramEnd& end) {
    if (!end.consoleLine().empty()) showEndLine(run.console, end.consoleLine());
    exitCode = end.exitCode();
  }
  run.console.present();
  return exitCode;
}

}  // namespace talvo
