/*
 * Carries runs cut off in the middle from the journal's end to standard error, to the report and
 * back into the journal. lookForCutOffRuns fills run.cutOffRuns, from which the report's lines and
 * the CUTOFF entries are made, so it must come first; with an empty list neither writes anything.
 */
#include "enforcer/cut_off_runs.h"

#include "platform/process/program_end.h"
#include "rules/report_entries.h"

namespace talvo {

namespace {

const char* runWord(JournalRunKind kind) {
  switch (kind) {
    case JournalRunKind::kQuick:
      return "quick mode run";
    case JournalRunKind::kUndo:
      return "undo";
    case JournalRunKind::kAutomatic:
      break;
  }
  return "run";
}

// Changes only a to z, whatever the locale: "undo" becomes "UNDO" for the report.
std::string inCapitals(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

std::string changesCounted(std::uint64_t changes) {
  return std::to_string(changes) + (changes == 1 ? " change" : " changes");
}

}  // namespace

void lookForCutOffRuns(TalvoRun& run, CutOffLook look) {
  if (int error = readCutOffRuns(run.files, look, run.cutOffRuns); error != 0)
    failWithIoError(error, std::string("reading ") + kJournalName);
  for (const CutOffRun& cutOff : run.cutOffRuns)
    run.platform.notice("talvo: " + cutOffNotice(cutOff, run.platform.directory));
}

std::string cutOffNotice(const CutOffRun& cutOff, const std::string& directory) {
  return std::string("the ") + runWord(cutOff.kind) + " of " + cutOff.time +
         (directory.empty() ? "" : " in " + directory) + " was cut off after " +
         changesCounted(cutOff.changes) +
         " (killed or failed before its end): the callers it changed are in no report; see "
         "talvo-users --history";
}

void writeCutOffLines(TalvoRun& run) {
  for (const CutOffRun& cutOff : run.cutOffRuns)
    run.offenderReport.write(
        cutOffRunLine(inCapitals(runWord(cutOff.kind)), cutOff.time, cutOff.changes));
}

// Each entry pairs this run's time with that of the run cut off. One flush after the loop covers
// all the lines.
void journalCutOffRunsTold(TalvoRun& run) {
  if (run.cutOffRuns.empty()) return;
  for (const CutOffRun& cutOff : run.cutOffRuns)
    run.journal.append(journalLine(
        JournalCutOff{.time = run.runTime, .run = cutOff.time, .changes = cutOff.changes}));
  run.journal.flushToDisk();
}

}  // namespace talvo
