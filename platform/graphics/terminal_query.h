#pragma once
// Asking the terminal which bitmap images it shows: the kitty graphics query, then the
// primary device attributes (ESC [ c), which every terminal of the VT100 line answers, so
// its answer ends the wait. Attribute 4 in that answer means sixel. Whatever else arrives
// meanwhile was typed by the user and is handed back, in order, for the program's key input.

#include <string>
#include <string_view>

namespace talvo {

// The kitty query first: the device attributes' answer comes after the kitty answer.
inline constexpr std::string_view kTerminalQueries =
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c";
inline constexpr int kTerminalQueryMilliseconds = 300;

struct TerminalAnswers {
  bool answered = false;  // the device attributes came back
  bool sixel = false;
  bool kitty = false;
  std::string typed;  // the bytes that were no answer: keys typed meanwhile
};

// Sorts the bytes read from the terminal into answers and typed keys. An answer still
// incomplete at the end counts as typed: nothing read is lost.
TerminalAnswers sortTerminalInput(std::string_view input);

// Reads inputFd (a terminal, keys without echo) after the queries were sent, until the
// device attributes came back or timeoutMilliseconds passed.
TerminalAnswers awaitTerminalAnswers(int inputFd,
                                     int timeoutMilliseconds = kTerminalQueryMilliseconds);

}  // namespace talvo
