#pragma once
// The set-up menu: a black inner window framed in green, the ten settings with their
// current values, and the prompt line.

#include <string>

#include "setup/install_run.h"

namespace talvo {

// The inner window (whole-screen columns and rows) that the menu and every prompt use.
inline constexpr TextWindow kMenuWindow{12, 2, 68, 23};
inline constexpr TextWindow kFrameWindow{10, 1, 70, 24};

// "FILE" for 'F', "BYTE" for 'B', empty for any other byte.
std::string basisText(std::uint8_t ratioBasis);

// Clears and draws the frame and the menu with the current settings. Leaves the inner
// window current, text colour 9 and the cursor on the row below the last menu line.
void drawMenu(InstallRun& run);

}  // namespace talvo
