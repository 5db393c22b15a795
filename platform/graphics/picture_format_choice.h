#pragma once
// Which kind of picture the title is drawn as on this terminal. TALVO_TITLE chooses it by
// hand ("sixel", "kitty", "iterm2" or "symbols"); otherwise terminals that show no images
// (tmux, screen, the Linux console) get symbols without being asked, iTerm2 (TERM_PROGRAM)
// gets its own images, and every other terminal is asked: kitty graphics when it answers
// the kitty query, sixel when its device attributes include 4, symbols when it answers
// neither or not in time.

#include <map>
#include <optional>
#include <string>

#include "platform/graphics/terminal_picture.h"
#include "platform/graphics/terminal_query.h"

namespace talvo {

inline constexpr const char* kTitleOutputVariable = "TALVO_TITLE";

// The format the environment settles without asking the terminal; nullopt when it must be
// asked.
std::optional<PictureFormat> pictureFormatFromEnvironment(
    const std::map<std::string, std::string>& environment);
PictureFormat pictureFormatFromAnswers(const TerminalAnswers& answers);

}  // namespace talvo
