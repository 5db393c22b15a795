#include "enforcer/bulletin.h"

namespace talvo {

void openBulletin(TalvoRun&) {}
void writeBulletinRow(TalvoRun&) {}
void closeBulletin(TalvoRun&) {}

}  // namespace talvo
