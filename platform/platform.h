#pragma once
// Everything a program of this system gets from the machine, as one bundle built in main
// (the real layers) or in a test (the doubles). Production code reaches files, the console
// and graphics only through it.

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/files/dos_files.h"

namespace talvo {

class Graphics;

struct Platform {
  DosFiles& files;
  Console& console;
  Graphics* graphics = nullptr;         // the title screen's graphics layer
  std::vector<std::string> parameters;  // command-line parameters, without the program name
  std::map<std::string, std::string> environment;
  // GT's directory as a notice names it (the current directory, in full).
  std::string directory = ".";
  // A line for standard error once the terminal is given back: the end of a run in the
  // usual form, "talvo: no TALVO.CFG in /srv/gt: run talvo-install there first".
  std::function<void(const std::string&)> endNotice = [](const std::string&) {};
  // A line for standard error once the terminal is given back, before the end's notice:
  // what a run found that no console line shows, so it goes wherever standard error goes.
  std::function<void(const std::string&)> notice = [](const std::string&) {};
  // The time of day in seconds since 1970, for the journal; tests set a clock of their own.
  std::function<std::int64_t()> secondsNow = [] { return std::int64_t(std::time(nullptr)); };

  // The value of an environment variable, nullopt when it is not set.
  std::optional<std::string> variable(const std::string& name) const {
    auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
  }
};

}  // namespace talvo
