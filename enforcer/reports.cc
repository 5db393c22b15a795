#include "enforcer/reports.h"

#include <string>

#include "enforcer/report_entries.h"
#include "platform/program_end.h"

namespace talvo {

namespace {

// A report that cannot be created ends the run before any record is read. Exit code 1, so
// that a scheduled job testing it learns that nobody was checked.
void createReport(TalvoRun& run, TextFileWriter& report, const std::string& errorLine) {
  int error = report.createAnew();
  if (error == 0) return;
  if (!isNotCreatable(error)) failWithIoError(error, "creating " + report.name());
  run.console.writeLine(errorLine);
  throw ProgramEnd(1);
}

}  // namespace

void openReports(TalvoRun& run) {
  createReport(run, run.offenderReport, "ERROR OPEN REPORT FILE PLEASE CK AVAILABLE DISK SPACE");
  createReport(run, run.reinstatementReport,
               "ERROR OPEN REPORT FILE # 2 PLEASE CK AVAILABLE DISK SPACE");
  run.offenderReport.write(offenderHeading(run.config));
}

void writeOffenderEntry(TalvoRun& run) {
  run.offenderReport.writeBuilt(
      [&](std::string& out) { appendOffenderEntry(out, run.workingCopy, run.results); });
}

void writeReinstatedEntry(TalvoRun& run) {
  run.reinstatementReport.writeBuilt(
      [&](std::string& out) { appendReinstatedEntry(out, run.workingCopy, run.results); });
}

void writeUpgradeNote(TalvoRun& run) {
  static const std::string note = upgradeNote();
  run.reinstatementReport.write(note);
}

void closeReports(TalvoRun& run) {
  run.offenderReport.close();
  run.reinstatementReport.close();
}

}  // namespace talvo
