#pragma once
// Runs an action that is expected to end the program and gives back how it ended.

#include <string>
#include <utility>

#include "platform/process/program_end.h"

namespace talvo::testing {

// The exit code and console line of the ProgramEnd that action throws; {0, "no end"} when it
// returns normally.
template <class Action>
std::pair<int, std::string> programEndOf(Action action) {
  try {
    action();
  } catch (const ProgramEnd& end) {
    return {end.exitCode(), end.consoleLine()};
  }
  return {0, "no end"};
}

}  // namespace talvo::testing
