#include "setup/setup_program.h"

#include <optional>

#include "platform/program_end.h"
#include "platform/program_run.h"
#include "setup/key_actions.h"
#include "setup/menu.h"
#include "setup/settings_file.h"

namespace talvo {

namespace {

void showAbortLines(InstallRun& run) {
  Console& console = run.console;
  console.window(1, 1, kScreenColumns, kScreenRows);
  console.textColor(7);
  console.gotoXY(1, kScreenRows);
  console.writeLine("YOU HAVE ABORTED INSTALL PROGRAM");
  console.writeLine("NO CHANGES WERE MADE............");
}

void clearWholeScreen(Console& console) {
  console.window(1, 1, kScreenColumns, kScreenRows);
  console.textBackground(0);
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

// The line of an end (a file error) goes to the bottom of the whole screen, below the menu.
void showEndLine(Console& console, const std::string& line) {
  console.window(1, 1, kScreenColumns, kScreenRows);
  console.gotoXY(1, kScreenRows);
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
  return runUntilEnd(
      run.console,
      [&run] {
        clearWholeScreen(run.console);
        loadSettings(run);
        runMenu(run);
      },
      [&run](const std::string& line) { showEndLine(run.console, line); });
}

}  // namespace talvo
