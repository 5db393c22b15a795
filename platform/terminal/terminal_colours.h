#pragma once
// The PC's 16 colours as ECMA-48 colour parameters, for every view that draws on a terminal.
// The PC numbers its colours blue-green-red, ECMA-48 red-green-blue; colours 8-15 are the
// bright ones.

#include <array>
#include <map>
#include <string>

namespace talvo {

inline constexpr std::array<int, 8> kEcmaColourOrder = {0, 4, 2, 6, 1, 5, 3, 7};

// The SGR parameter that makes a PC colour (0-15) the foreground: 30-37, bright 90-97.
constexpr int ecmaForeground(int pcColour) {
  return ((pcColour & 8) ? 90 : 30) + kEcmaColourOrder[pcColour & 7];
}

// The same for the background: 40-47, bright 100-107.
constexpr int ecmaBackground(int pcColour) {
  return ((pcColour & 8) ? 100 : 40) + kEcmaColourOrder[pcColour & 7];
}

// Whether the terminal shows colours: not with NO_COLOR set (to anything but empty); yes
// with COLORTERM set or a TERM of a colour terminal ("...color", "...colour" or a known
// family such as xterm, tmux, linux); no for a "-mono" or "-m" TERM or any other.
bool terminalShowsColours(const std::map<std::string, std::string>& environment);

}  // namespace talvo
