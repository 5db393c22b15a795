#include "enforcer/quick_mode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "common/console_layout.h"
#include "enforcer/user_file_rewrite.h"
#include "platform/process/program_end.h"
#include "rules/caller_line.h"
#include "rules/ratio_rules.h"
#include "rules/text_builder.h"

namespace talvo {

namespace {

// The first line of GTUSER.BBS; not openable: the GTPATH line and exit code 1.
std::string readCallerLine(TextFileReader& dropFile) {
  if (int error = dropFile.open(); error != 0) {
    if (isNotFoundOrNotOpenable(error))
      throw ProgramEnd(1, "CANNOT LOCATE    GTUSER.BBS  GTPATH INVALID",
                       "no GTUSER.BBS where GTPATH leads from {dir}: set GTPATH to the directory "
                       "of GT's GTUSER.BBS");
    failWithIoError(error, "opening " + dropFile.name());
  }
  return dropFile.readLine(kCallerLineMax).value_or("");
}

void warnOfSysopLevel(TalvoRun& run) {
  run.console.sound(kSysopToneHz);
  run.console.delay(kSysopToneMilliseconds);
  run.console.noSound();
  run.console.writeLine(" YOU HAVE SET THE SYSOP ACCESS LEVEL FOR RATION COMPARISON");
  run.console.writeLine(" PLEASE VERIFY THAT SET UP IS CORRECT");
}

std::uint64_t eightBytes(const void* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// The 31 bytes compared as four words, the last overlapping the third: a sweep to the last
// caller compares a million names.
bool hasName(const std::uint8_t* record, const CallerName& callerName) {
  static_assert(kUserNameSize == 31);
  const std::uint8_t* name = record + kUserNameOffset;
  const char* wanted = callerName.data();
  std::uint64_t difference = 0;
  for (std::size_t at : {0, 8, 16, 23})
    difference |= eightBytes(name + at) ^ eightBytes(wanted + at);
  return difference == 0;
}

// Reads from the first record until the 31-byte name matches, status byte regardless. Names
// are compared where they lie in the read buffer, a buffer of records at a time; only the
// match is decoded, and the file is left just past it, as after reading it alone.
bool findCaller(TalvoRun& run, const CallerName& callerName) {
  do {
    std::span<const std::uint8_t> records = run.userFile.readBufferedRecords();
    const std::uint64_t end = run.userFile.positionInRecords();
    for (std::size_t at = 0; at < records.size(); at += kUserRecordSize) {
      if (!hasName(records.data() + at, callerName)) continue;
      std::copy_n(records.begin() + std::ptrdiff_t(at), kUserRecordSize, run.recordRead.begin());
      run.userFile.seekRecord(end - (records.size() - at) / kUserRecordSize + 1);
      run.workingCopy = decodeUserRecord(run.recordRead);
      return true;
    }
  } while (!userFileAtEnd(run));
  return false;
}

// The caller's record is read again and only its level byte written, through the handle
// that found it: the board may have changed the record or packed its file since.
void changeCallerLevel(TalvoRun& run, std::uint64_t recordNumber, std::uint8_t level) {
  const LevelsWritten written = writeCallerLevel(run, recordNumber - 1, level);
  if (written.left == 0) return;
  throw ProgramEnd(kUserFileKeptChangingExitCode,
                   "USER.CTL WAS PACKED DURING THE RUN - THE CALLER KEEPS THE LEVEL",
                   "GT packed USER.CTL in {dir} during the run: the caller keeps the level "
                   "until the next run" +
                       astrayNotice(written.astray));
}

void lowerOffender(TalvoRun& run, const CallerName& callerName) {
  const std::uint64_t recordNumber = run.userFile.positionInRecords();
  changeCallerLevel(run, recordNumber, run.config.offenderLevel);
  run.console.writeLine(shownText(textOf(run.workingCopy.userName)) + "    " +
                        shownText(textOf(callerName)) + " record # " +
                        std::to_string(recordNumber));
}

void raiseReinstated(TalvoRun& run) {
  run.console.writeLine(" upgrading ");
  changeCallerLevel(run, run.userFile.positionInRecords(), run.config.reinstateLevel);
}

// Checks the caller on line and changes that caller's level if the rules say so.
void checkCaller(TalvoRun& run) {
  run.console.writeLine("...............TALVO IN QUICK MODE....................");
  TextFileReader dropFile(run.files, dropFilePath(run.platform.variable("GTPATH")));
  const CallerWords words = splitCallerWords(readCallerLine(dropFile));
  const CallerName callerName = callerNameFrom(words);
  if (callerLevelAboveOffender(words[0], run.config.offenderLevel)) return;
  if (words[1] == "SYSOP") return warnOfSysopLevel(run);
  dropFile.close();
  run.results.clearFlags();
  if (!findCaller(run, callerName)) return;
  run.console.writeLine("CHECKING RATIO ON :" + shownText(textOf(callerName)));
  applyRatioRules(run.config, run.workingCopy, run.results);
  if (run.results.isOffender) lowerOffender(run, callerName);
  if (run.results.isReinstated) raiseReinstated(run);
}

}  // namespace

int runQuickMode(TalvoRun& run) {
  checkCaller(run);
  run.userFile.close();
  run.journal.close();
  return 0;
}

}  // namespace talvo
