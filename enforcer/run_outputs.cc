/*
 * Creates, fills and puts in place the reports and bulletins of a batch run, all through writers
 * held in the run. Rows and entries are made from the working copy and the results, so each write
 * must follow the reading and judging of its record. Files are opened first, footers added after
 * the last row, and then everything is either published or discarded.
 */
#include "enforcer/run_outputs.h"

#include <cerrno>
#include <string>

#include "enforcer/cut_off_runs.h"
#include "enforcer/writable_outputs.h"
#include "platform/process/program_end.h"
#include "rules/bulletin_lines.h"
#include "rules/report_entries.h"

namespace talvo {

namespace {

// A report that cannot be created ends the run before any record is read. Exit code 1, so
// that a scheduled job testing it learns that nobody was checked.
void createReport(TextFileWriter& report, const char* errorLine) {
  int error = report.createAnew();
  if (error == 0) return;
  // Only failures that mean the file cannot be created get the report's own line; the others end
  // as a standard I/O error.
  if (!isNotCreatable(error)) failWithIoError(error, "creating " + report.name());
  refuseReport(report.name(), errorLine, error);
}

// Bulletins have no error line of their own: any failure to create one is a standard I/O error.
void createWithHeader(TextFileWriter& file, const BulletinHeader& header) {
  if (int error = file.createAnew(); error != 0) failWithIoError(error, "creating " + file.name());
  for (const std::string& line : header) file.writeLine(line);
}

// A report or bulletin new to the directory gets USER.CTL's permission bits (taken by the
// batch start-up), whatever the umask of the job that runs talvo.
void giveNewFilesTheUserFilesPermissions(TalvoRun& run) {
  if (!run.userFilePermissions) return;
  // The mask keeps read and write bits and drops the rest: 0750 becomes 0640.
  for (TextFileWriter* file :
       {&run.plainBulletin, &run.colourBulletin, &run.offenderReport, &run.reinstatementReport})
    file->setNewFilePermissions(*run.userFilePermissions & 0666);
}

}  // namespace

// Permissions are set before the files are created. Both reports exist before the first line is
// written, and the cut-off lines go in before the heading so that they stand above it.
void openReports(TalvoRun& run) {
  giveNewFilesTheUserFilesPermissions(run);
  createReport(run.offenderReport, kOffenderReportErrorLine);
  createReport(run.reinstatementReport, kReinstatementReportErrorLine);
  writeCutOffLines(run);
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
  // The text never varies, so it is built at the first call and reused.
  static const std::string note = upgradeNote();
  run.reinstatementReport.write(note);
}

void publishOutputs(TalvoRun& run) {
  for (TextFileWriter* file :
       {&run.plainBulletin, &run.colourBulletin, &run.offenderReport, &run.reinstatementReport})
    file->publish();
  // The renames are entries in the directory, so they are sure to outlast a power loss only once
  // it is flushed too.
  if (int error = run.files.syncDirectory(); error != 0) {
    failWithIoError(error, "flushing the directory to disk");
  }
  // Comes last: noted earlier, cut-off runs would count as told even if the reports telling of
  // them never got their names.
  journalCutOffRunsTold(run);
}

void discardOutputs(TalvoRun& run) {
  for (TextFileWriter* file :
       {&run.plainBulletin, &run.colourBulletin, &run.offenderReport, &run.reinstatementReport})
    file->discard();
}

void eraseLeftTemporaries(TalvoRun& run) {
  for (const char* name : {kNewUserFileName, kNewOffenderReportName, kNewReinstatementReportName,
                           kNewPlainBulletinName, kNewColourBulletinName}) {
    // ENOENT is the normal case, with nothing left over from an earlier run.
    const int error = run.files.erase(name);
    if (error != 0 && error != ENOENT && error != EACCES)
      failWithIoError(error, std::string("erasing ") + name);
  }
}

void openBulletin(TalvoRun& run) {
  // Set here as well as in openReports, so the bulletins do not depend on which of the two is
  // called first.
  giveNewFilesTheUserFilesPermissions(run);
  createWithHeader(run.plainBulletin, plainBulletinHeader());
  createWithHeader(run.colourBulletin, colourBulletinHeader());
}

void writeBulletinRow(TalvoRun& run) {
  // Levels are compared as the bytes they are: "a" is not "A".
  if (run.workingCopy.accessLevel != run.config.offenderLevel) return;
  BulletinRowFields& fields = run.bulletinRow;
  // Filled once and used for both files, so the plain and the coloured row show the same values.
  fillBulletinRowFields(fields, run.workingCopy, run.config);
  run.plainBulletin.writeBuilt([&](std::string& out) {
    appendPlainBulletinRow(out, fields);
    out += "\r\n";
  });
  run.colourBulletin.writeBuilt([&](std::string& out) {
    appendColourBulletinRow(out, fields);
    out += "\r\n";
  });
}

// Must run after the last row and before publishOutputs, which gives the files their final names.
void finishBulletin(TalvoRun& run) {
  run.plainBulletin.writeLine(plainBulletinFooter());
  run.colourBulletin.writeLine(colourBulletinFooter());
}

}  // namespace talvo
