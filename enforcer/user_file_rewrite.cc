#include "enforcer/user_file_rewrite.h"

namespace talvo {

void createNewUserFile(TalvoRun&) {}
void appendUserRecord(TalvoRun&) {}
void writeUserRecordInPlace(TalvoRun&) {}
void swapUserFiles(TalvoRun&) {}

}  // namespace talvo
