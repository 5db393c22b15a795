/*
 * Turns one key of the set-up menu into a change of the run's settings, a save or a request to
 * end. carryOutKey picks the action, and the helpers above it ask, convert the answer and store it
 * in run.settings. These edits stay in memory until E has them written, so the returned outcome
 * only tells the menu loop whether to draw again or stop. When the input ends at a question, the
 * read throws and the setting it was for keeps its value.
 */
#include "setup/key_actions.h"

#include <cstdint>
#include <limits>

#include "common/console_layout.h"
#include "setup/answers.h"
#include "setup/settings_file.h"
#include "setup/setup_program.h"

namespace talvo {

namespace {

// Any nonzero byte counts as on: a 5 read from the file becomes 0, and the next press makes it 1.
void toggle(std::uint8_t& flag) { flag = flag != 0 ? 0 : 1; }

void refuse(InstallRun& run, const char* line) {
  run.console.textColor(kWarningColour);
  run.console.writeLine(line);
  // Without this pause the message would vanish at once, since the menu is cleared and redrawn
  // after the key.
  run.console.delay(kMessageMilliseconds);
}

// An invalid number leaves the setting being edited at 0.
template <typename Setting>
void invalidNumber(InstallRun& run, Setting& setting) {
  run.console.textColor(kWarningColour);
  run.console.write(" INVALID RESPONSE");
  setting = 0;
  run.console.delay(kMessageMilliseconds);
}

void askQuestion(InstallRun& run, const char* line, const char* prompt) {
  run.console.textColor(kQuestionColour);
  run.console.writeLine(line);
  run.console.write(prompt);
}

void changeFreeAllowance(InstallRun& run) {
  askQuestion(run, "    ENTER # OF KILOBYTES OR FILES USERS MAY DOWNLOAD",
              "    BEFORE RATIO WILL BE INVOKED | ");
  NumberAnswer answer = readNumberAnswer(run);
  if (answer.valid)
    run.settings.freeAllowance = answer.value;
  else
    invalidNumber(run, run.settings.freeAllowance);
}

bool fitsRatioFactor(std::int32_t value) {
  return value >= std::numeric_limits<std::int16_t>::min() &&
         value <= std::numeric_limits<std::int16_t>::max();
}

// The setting holds 16 bits; a number outside them is refused rather than cut.
void changeRatioFactor(InstallRun& run) {
  askQuestion(run, "    ENTER # OF KILOBYTES OR FILES USER DOWNLOADS BEFORE",
              "    1 KILOBYTE OR FILE SHOULD BE UPLOADED | ");
  NumberAnswer answer = readNumberAnswer(run);
  // The parser accepts 32 bits, so the range is checked before the cast: 40000 and "$FFFF" (65535)
  // are refused and leave 0, while "$FFFFFFFF" is -1 and fits.
  if (answer.valid && fitsRatioFactor(answer.value)) {
    run.settings.ratioFactor = std::int16_t(answer.value);
  } else {
    invalidNumber(run, run.settings.ratioFactor);
  }
}

// Keys 6 and 7 ask only in automatic downgrade mode; their prompts keep the menu's colour.
void changeAutomaticLevel(InstallRun& run, const char* lastPromptLine, std::uint8_t& level) {
  if (run.settings.autoDowngrade == 0) {
    refuse(run, "        Automatic mode must be set true");
    return;
  }
  run.console.writeLine("         Remember GT is case sensitive!!");
  run.console.writeLine("      Enter access level you wish TALVO to be");
  run.console.write(lastPromptLine);
  // Takes the first byte exactly as typed, so a leading space becomes the level and an empty line
  // stores 0x0D.
  level = readLevelAnswer(run);
}

// The offender level is asked for only when the bulletin has just been switched on.
void toggleBulletin(InstallRun& run) {
  // Flipped before the test, which therefore sees the new state; switching off keeps the old
  // offenderLevel.
  toggle(run.settings.createBulletin);
  if (run.settings.createBulletin == 0) return;
  run.console.writeLine("  Please enter the access level that TALVO will use to");
  run.console.write("  create the TALVO bulletin :");
  run.settings.offenderLevel = readLevelAnswer(run);
}

void changeExemptLevel(InstallRun& run) {
  askQuestion(run, " ENTER USER ACCESS LEVEL: ALL USERS AT THIS LEVEL AND",
              " ABOVE WILL BE EXEMPT FROM RATIO!!!    REMEMBER GT IS     CASE SENSITIVE!!! | ");
  run.settings.exemptLevel = readLevelAnswer(run);
}

void switchBasis(RatioConfig& settings) {
  // A byte that is neither 'F' nor 'B' becomes 'F' on the first press.
  settings.ratioBasis = settings.ratioBasis == 'F' ? 'B' : 'F';
}

}  // namespace

MenuOutcome carryOutKey(InstallRun& run, int key) {
  RatioConfig& s = run.settings;
  switch (key) {
    case '1':
      switchBasis(s);
      break;
    case '2':
      changeFreeAllowance(run);
      break;
    case '3':
      changeRatioFactor(run);
      break;
    case '4':
      toggle(s.autoDowngrade);
      break;
    case '5':
      toggle(s.autoUpgrade);
      break;
    case '6':
      changeAutomaticLevel(run, "      lowered to | ", s.downgradeLevel);
      break;
    case '7':
      changeAutomaticLevel(run, "      returned to | ", s.reinstateLevel);
      break;
    case '8':
      toggleBulletin(run);
      break;
    case '9':
      changeExemptLevel(run);
      break;
    case 'E':
    case 'e':
      // A failed save throws, so kSaved is returned only once the file is in place.
      saveSettings(run);
      return MenuOutcome::kSaved;
    case 'A':
    case 'a':
      return MenuOutcome::kAborted;
    default:
      break;  // only the menu is drawn again
  }
  return MenuOutcome::kGoOn;
}

}  // namespace talvo
