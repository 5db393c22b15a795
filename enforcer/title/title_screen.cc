#include "enforcer/title/title_screen.h"

namespace talvo {

void showTitleScreen(TalvoRun&) {}

}  // namespace talvo
