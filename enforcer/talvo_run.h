#pragma once
// The state of one run of TALVO, shared by its operations: the configuration, the working
// copy, the results of the ratio rules, quickMode and the open files.

#include "common/ratio_config.h"
#include "enforcer/bulletin_lines.h"
#include "enforcer/ratio_results.h"
#include "enforcer/user_record.h"
#include "platform/files/directory_lock.h"
#include "platform/files/record_file.h"
#include "platform/files/text_file.h"
#include "platform/platform.h"

namespace talvo {

inline constexpr const char* kConfigFileName = "TALVO.CFG";
inline constexpr const char* kUserFileName = "USER.CTL";
inline constexpr const char* kNewUserFileName = "$$USER!.CTL";
inline constexpr const char* kBackupUserFileName = "USER.OLX";
inline constexpr const char* kOffenderReportName = "TALVO.RPT";
inline constexpr const char* kReinstatementReportName = "EXTALVO.RPT";
inline constexpr const char* kPlainBulletinName = "TALVO.bbs";
inline constexpr const char* kColourBulletinName = "TALVO.cbs";

// A run that found USER.CTL changed by the board when its sweep was over checks every caller
// again, at most this many times in all, and then ends with kUserFileKeptChangingExitCode.
inline constexpr int kMostSweeps = 3;
inline constexpr int kUserFileKeptChangingExitCode = 76;

struct TalvoRun {
  explicit TalvoRun(Platform& platform);

  Platform& platform;
  DosFiles& files;
  Console& console;

  RatioConfig config;      // loaded once by readConfig, then only read
  UserRecord workingCopy;  // the record read last
  // The bytes workingCopy was decoded from. A run changes no field but the level, so a
  // record goes back as these bytes with the working copy's level.
  UserRecordBytes recordRead{};
  RatioResults results;
  bool quickMode = false;         // set by quick mode once it recognised its switch
  BulletinRowFields bulletinRow;  // the listed caller's fields, their room reused

  DirectoryLock directoryLock;  // held from the start of the run to its end
  FileIdentity sweptUserFile;   // USER.CTL as the sweep found it, in automatic mode

  RecordFile userFile;                 // USER.CTL
  RecordFile newUserFile;              // $$USER!.CTL, in automatic mode
  TextFileWriter offenderReport;       // TALVO.RPT
  TextFileWriter reinstatementReport;  // EXTALVO.RPT
  TextFileWriter plainBulletin;        // TALVO.bbs
  TextFileWriter colourBulletin;       // TALVO.cbs
};

}  // namespace talvo
