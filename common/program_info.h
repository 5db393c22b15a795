#pragma once
// What a program of this system says about itself when asked on the command line, the way
// every Linux tool does: "--help", "-h" or "/?" prints its usage, "--version" its version,
// both on standard output, and the program ends with exit code 0 before it opens any file
// or touches the terminal. Each program describes itself once in a ProgramInfo and lets
// main() answer first:
//
//   int main(int argc, char** argv) {
//     if (auto answered = talvo::answerInfoRequest(talvo::kTalvoInfo, argc, argv))
//       return *answered;
//     ...
//   }
//
// Only parameter 1 is looked at; every other parameter is left to the program.

#include <optional>
#include <string>
#include <string_view>

namespace talvo {

struct ProgramInfo {
  std::string_view name;   // the installed name, e.g. "talvo-install"
  std::string_view usage;  // the text of --help, every line ended by '\n'
};

// The version of the system, one for every program of it (e.g. "1.0.0").
std::string_view systemVersion();

enum class InfoRequest { kNone, kUsage, kVersion };

// What parameter 1 asks for; kNone for no parameter and for every other parameter.
InfoRequest infoRequestOf(int argc, const char* const* argv);

// The text printed for a request: the usage, or one line such as "talvo 1.0.0" (a program
// other than talvo names the system too: "talvo-install (talvo) 1.0.0").
std::string infoText(const ProgramInfo& program, InfoRequest request);

// When parameter 1 asks for the usage or the version, writes it to standard output and gives
// the exit code: 0, or 1 when standard output cannot take it (a full disk),
// with a line on standard error. Otherwise gives nothing, and the program runs as usual.
std::optional<int> answerInfoRequest(const ProgramInfo& program, int argc, const char* const* argv);

}  // namespace talvo
