#pragma once
// The set-up menu: a black inner window framed in green, the ten settings with their
// current values, and the prompt line.

#include <string>

#include "common/console_layout.h"
#include "setup/install_run.h"

namespace talvo {

// "FILE" for 'F', "BYTE" for 'B', empty for any other byte.
std::string basisText(std::uint8_t ratioBasis);

// Clears and draws the frame and the menu with the current settings. Leaves the inner
// window current, text colour 9 and the cursor on the row below the last menu line.
void drawMenu(InstallRun& run);

}  // namespace talvo
