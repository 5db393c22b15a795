#include "setup/setup_program.h"

#include <optional>

#include "common/console_layout.h"
#include "platform/process/program_end.h"
#include "platform/process/program_run.h"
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
  // The menu leaves its inner window current, so the whole screen is restored before the cursor
  // goes to a row meant for it.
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

// The menu until E or A, or the end of input (a script that forgot E); gives the exit code.
int runMenu(InstallRun& run) {
  for (;;) {
    drawMenu(run);
    std::optional<int> key = run.console.readKey();
    if (!key) endOfInput(run);
    switch (carryOutKey(run, *key)) {
      case MenuOutcome::kSaved:
        return 0;
      case MenuOutcome::kAborted:
        showAbortLines(run);
        return 0;
      case MenuOutcome::kGoOn:
        break;
    }
  }
}

// The line of an end (a file error) goes to the bottom of the whole screen, below the menu.
void showEndLine(Console& console, const std::string& line) {
  useWholeScreen(console);
  console.gotoXY(1, kEndLineRow);
  console.writeLine(line);
}

}  // namespace

void endOfInput(InstallRun& run) {
  showAbortLines(run);
  throw ProgramEnd(1, {},
                   "the input ended before the settings in {dir} were saved (E saves them): "
                   "nothing was changed");
}

int runInstall(Platform& platform) {
  InstallRun run(platform);
  return runUntilEnd(
      run.console,
      [&run] {
        clearWholeScreen(run.console);
        loadSettings(run);
        return runMenu(run);
      },
      [&run](const std::string& line) { showEndLine(run.console, line); },
      {"talvo-install", platform.directory, platform.endNotice});
}

}  // namespace talvo
