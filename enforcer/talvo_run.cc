/*
 * Ties a run's file objects to one platform and their fixed names; opening them is left to later
 * steps.
 */
#include "enforcer/talvo_run.h"

namespace talvo {

// Members are destroyed in reverse order of declaration, so directoryLock outlives the file
// objects.
TalvoRun::TalvoRun(Platform& p)
    : platform(p),
      files(p.files),
      console(p.console),
      directoryLock(p.files),
      userFile(p.files, kUserFileName, kUserRecordSize),
      newUserFile(p.files, kNewUserFileName, kUserRecordSize),
      offenderReport(p.files, kOffenderReportName),
      reinstatementReport(p.files, kReinstatementReportName),
      plainBulletin(p.files, kPlainBulletinName),
      colourBulletin(p.files, kColourBulletinName) {}

}  // namespace talvo
