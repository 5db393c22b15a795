#pragma once
// Before a run changes anything, every file it is to write is looked at, in the order the
// run writes them: the first one the run could not write ends it there, with the line the
// run ends with at that file, before the backup, USER.CTL or any report changes. The files
// are only looked at; the journal alone is opened (for writing) and closed again.

#include <string>

#include "platform/files/dos_files.h"

namespace talvo {

inline constexpr const char* kOffenderReportErrorLine =
    "ERROR OPEN REPORT FILE PLEASE CK AVAILABLE DISK SPACE";
inline constexpr const char* kReinstatementReportErrorLine =
    "ERROR OPEN REPORT FILE # 2 PLEASE CK AVAILABLE DISK SPACE";

// What a run is to write besides USER.CTL's level bytes.
struct OutputsToWrite {
  bool bulletin = false;     // TALVO.bbs and TALVO.cbs, made anew
  bool newUserFile = false;  // $$USER!.CTL, made anew
  bool reports = false;      // TALVO.RPT and EXTALVO.RPT, made anew
  bool backup = false;       // USER.OLX, replaced
  bool journal = false;      // TALVO.JNL, appended to
};

// Ends the program as the run would end at the first of the outputs it could not write:
// a bulletin: the standard I/O error of creating it; $$USER!.CTL: "      Unable to OPEN
// USER.CTL file ", exit code 1; a report: its ERROR OPEN REPORT FILE line, exit code 1;
// USER.OLX: the standard I/O error of erasing it; TALVO.JNL: refuseUnwritableJournal.
void refuseUnwritableOutputs(DosFiles& files, const OutputsToWrite& outputs);

// A report that cannot be created (error, an errno): its line and exit code 1.
[[noreturn]] void refuseReport(const std::string& name, const char* line, int error);

// An existing backup must make way for the new one: one that is there but read-only ends
// the program with the standard I/O error of erasing it.
void checkOldBackupErasable(DosFiles& files);

}  // namespace talvo
