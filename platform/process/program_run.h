#pragma once
// The top of each program: runs its body until the end, whichever way it ends.

#include <functional>
#include <string>

#include "platform/console/console.h"

namespace talvo {

// The error number, and exit code, of an end that no part of the program foresaw (an
// exception other than ProgramEnd, such as memory running out).
inline constexpr int kUnexpectedError = 217;

// Runs body and gives the exit code: body's own when it returns; after a ProgramEnd its exit code,
// once showLine has written its console line (when it has one); after any other exception
// kUnexpectedError, once showLine has written "Runtime error 217 at " and what went wrong.
// The screen is shown at the end in every case; the terminal itself is given back by
// whoever owns it (the system platform, as it is destroyed).
//
// The end's notice (ProgramEnd's, or one for the unforeseen end) goes to notices.deliver as
// "PROGRAM: NOTICE" with the directory in it, for standard error once the terminal is back.
struct EndNotices {
  std::string program;    // "talvo", "talvo-install"
  std::string directory;  // GT's directory as the notice names it
  std::function<void(const std::string&)> deliver = {};
};
int runUntilEnd(Console& console, const std::function<int()>& body,
                const std::function<void(const std::string&)>& showLine,
                const EndNotices& notices = {});

}  // namespace talvo
