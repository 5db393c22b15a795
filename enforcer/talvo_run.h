#pragma once
// One run of TALVO: its state, shared by its steps (the configuration, the working copy, the
// results of the ratio rules and the open files), how parameter 1 chooses the run, and the
// start-up both runs share: the directory's lock, TALVO.CFG and USER.CTL.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/journal_tail.h"
#include "enforcer/command_line.h"
#include "enforcer/journal_writer.h"
#include "platform/files/directory_lock.h"
#include "platform/files/record_file.h"
#include "platform/files/text_file.h"
#include "platform/platform.h"
#include "rules/bulletin_lines.h"
#include "rules/ratio_config.h"
#include "rules/ratio_results.h"
#include "rules/user_record.h"

namespace talvo {

inline constexpr const char* kConfigFileName = "TALVO.CFG";
inline constexpr const char* kUserFileName = "USER.CTL";
inline constexpr const char* kNewUserFileName = "$$USER!.CTL";
inline constexpr const char* kBackupUserFileName = "USER.OLX";
inline constexpr const char* kOffenderReportName = "TALVO.RPT";
inline constexpr const char* kReinstatementReportName = "EXTALVO.RPT";
inline constexpr const char* kPlainBulletinName = "TALVO.bbs";
inline constexpr const char* kColourBulletinName = "TALVO.cbs";
// The reports and bulletins are written under these names and renamed over the old ones
// once whole, so that the board and its callers never see one half written.
inline constexpr const char* kNewOffenderReportName = "$$TALVO!.RPT";
inline constexpr const char* kNewReinstatementReportName = "$$EXTALV.RPT";
inline constexpr const char* kNewPlainBulletinName = "$$TALVO!.BBS";
inline constexpr const char* kNewColourBulletinName = "$$TALVO!.CBS";

// The board moved callers in USER.CTL (it packed the file) while the run was changing
// levels: the callers it moved keep their levels until the next run.
inline constexpr int kUserFileKeptChangingExitCode = 76;

// What parameter 1 asks for; no further parameter is ever looked at.
enum class RunMode {
  kBatch,         // no parameter
  kQuick,         // "Q", "q", "/Q" or "/q": the caller on line only
  kUnrecognised,  // anything else: its line, a pause, then a batch run
};

RunMode runModeOf(const std::vector<std::string>& parameters);

struct TalvoRun {
  explicit TalvoRun(Platform& platform);
  // A run that ends before its backup was renamed USER.OLX leaves no $$USER!.CTL behind.
  ~TalvoRun();
  TalvoRun(const TalvoRun&) = delete;
  TalvoRun& operator=(const TalvoRun&) = delete;

  Platform& platform;
  DosFiles& files;
  Console& console;

  RatioConfig config;      // loaded once at the start, then only read
  UserRecord workingCopy;  // the record read last
  // The bytes workingCopy was decoded from. A run changes no field but the level, so a
  // record goes back as these bytes with the working copy's level.
  UserRecordBytes recordRead{};
  RatioResults results;
  BulletinRowFields bulletinRow;  // the listed caller's fields, their room reused

  DirectoryLock directoryLock;          // held from the start of the run to its end
  JournalWriter journal;                // TALVO.JNL, written ahead of every level changed
  std::string runTime;                  // the run's start, as the journal names the run
  std::vector<std::string> parameters;  // the DOS program's own, the options taken out
  std::optional<ChangeLimit> maxChanges;
  std::uint64_t changesDecided = 0;  // callers the sweep decided to change, automatic mode
  // Levels journaled as changed: offenders lowered, the others (reinstated) raised.
  std::uint64_t lowered = 0, raised = 0;
  std::vector<CutOffRun> cutOffRuns;  // earlier runs the journal holds without their end
  // USER.CTL's permission bits, for reports and bulletins new to the directory: the board
  // reads its bulletin, and callers' names are no more public than in the user file.
  std::optional<std::uint32_t> userFilePermissions;

  RecordFile userFile;  // USER.CTL
  // $$USER!.CTL in automatic mode: every record as the sweep read it, which becomes USER.OLX
  // before any level of USER.CTL changes.
  RecordFile newUserFile;
  bool newUserFileLeft = false;        // created by this run and not yet renamed USER.OLX
  TextFileWriter offenderReport;       // TALVO.RPT
  TextFileWriter reinstatementReport;  // EXTALVO.RPT
  TextFileWriter plainBulletin;        // TALVO.bbs
  TextFileWriter colourBulletin;       // TALVO.cbs
};

// The whole of a TALVO run: parameter 1 chooses quick mode or a batch run, which share the
// start-up; --max-changes (or TALVO_MAX_CHANGES) limits an automatic run. Returns the exit
// code; every early end arrives here as a ProgramEnd. The dry run and the undo are
// main()'s to start (dry_run.h, undo.h); asked for here, they are refused.
int runTalvo(Platform& platform);

// The start-up of every run: clears the screen, takes the directory's lock, reads TALVO.CFG
// and opens USER.CTL.
//
// The lock is held for the whole run before any file is touched. A batch run that finds it
// taken ends at once; a quick run at logon waits up to ten seconds for a batch run to end
// first. Either way a run that did not get it writes "TALVO IS ALREADY RUNNING IN THIS
// DIRECTORY - TRY AGAIN LATER" and ends with kDirectoryBusyExitCode, all files as they were.
//
// TALVO.CFG not openable for reading and writing: "Please run INSTALL first", exit code 1.
// USER.CTL not openable, or a symbolic link (every mode writes levels into the file, so
// none opens it through a link): the two "Unable to locate USER.CTL" lines in kAlertColour
// and kAfterAlertColour, exit code 1. An automatic batch run with TALVO.JNL a symbolic
// link: refused (refuseLinkedJournal) before anything is written. Any other failure: the
// standard I/O error.
void startRun(TalvoRun& run, RunMode mode);

// Takes the directory's lock as startRun does, waiting up to waitMilliseconds; taken by
// another run: the busy line and kDirectoryBusyExitCode.
void takeDirectoryLock(DirectoryLock& lock, int waitMilliseconds);
// Reads TALVO.CFG into the run's configuration, as startRun does.
void readConfig(TalvoRun& run);
// Opens USER.CTL itself, never through a link, for reading and writing at its first
// record, as startRun does.
void openUserFile(TalvoRun& run);
// Reads the next record into the working copy. A short or failed read: the standard I/O error.
void readUserRecord(TalvoRun& run);
// True when the user file's position is at or beyond its size.
bool userFileAtEnd(TalvoRun& run);

}  // namespace talvo
