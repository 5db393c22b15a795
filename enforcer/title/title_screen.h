#pragma once
#include <cstdint>
#include <span>

#include "enforcer/talvo_run.h"

namespace talvo {

// What the title makes available to the graphics layer before it draws.
struct TitleImages {
  std::span<const std::uint8_t> font;  // the triplex font
};

// The images built into TALVO.
TitleImages builtInTitleImages();

// Shows the graphics title for three seconds and gives the text screen back. A font that
// cannot be made available ends the run with exit code 1.
void showTitleScreen(TalvoRun& run);
// The same with the given images.
void showTitleScreen(TalvoRun& run, const TitleImages& images);

}  // namespace talvo
