#pragma once
// What kind of terminal the output goes to, the one answer every view asks: the text
// console (terminal screen or plain lines, in colour or monochrome), the title's graphics
// (none, Hercules or EGA/VGA) and talvo-users' table (in colour or not).

#include <map>
#include <string>

namespace talvo {

// The process's environment variables by name.
using Environment = std::map<std::string, std::string>;

enum class TerminalKind {
  kNone,        // no terminal to draw on: plain lines only
  kMonochrome,  // a terminal that shows no colours
  kColour,      // a terminal that shows the PC's colours
};

// None when the output is no terminal, or TERM is unset, empty or "dumb"; else monochrome
// with NO_COLOR set (to anything but empty); else colour with COLORTERM set or a TERM of a
// colour terminal ("...color", "...colour" or a known family such as xterm, tmux, linux);
// else monochrome (a "-mono" or "-m" TERM, or one such as vt100).
TerminalKind terminalKindOf(bool isATerminal, const Environment& environment);

// The environment of this process, as terminalKindOf and the programs read it.
Environment environmentOfThisProcess();

}  // namespace talvo
