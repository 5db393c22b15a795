#pragma once
// The PC's 16 colours as ECMA-48 colour parameters, for every view that draws on a terminal
// (platform/terminal/terminal_kind.h says whether it shows colours).
// The PC numbers its colours blue-green-red, ECMA-48 red-green-blue; colours 8-15 are the
// bright ones.

#include <array>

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

}  // namespace talvo
