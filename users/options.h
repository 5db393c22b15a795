#pragma once
// The command line of talvo-users.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "users/list_writers.h"

namespace talvo {

enum class Only { kAll, kOffenders, kReinstated, kChanged, kExempt };

struct UsersOptions {
  enum class Action { kList, kChanges, kHistory, kLastRun, kHelp, kVersion };
  Action action = Action::kList;
  std::string userFile = "USER.CTL";  // --file
  std::optional<std::string> config;  // --config; else TALVO.CFG beside the user file
  std::string oldFile = "USER.OLX";   // --changes OLD NEW
  std::string newFile = "USER.CTL";
  Only only = Only::kAll;
  ListFormat format = ListFormat::kTable;
  std::optional<std::string> historyName;  // --history NAME: the whole name
  std::optional<std::string> namePattern;  // --name PATTERN
  bool pager = true;                       // --no-pager: none
};

struct UsageError {
  std::string message;  // what is wrong, for "talvo-users: MESSAGE"
};

std::variant<UsersOptions, UsageError> parseUsersOptions(const std::vector<std::string>& args);

// TALVO.CFG in the directory of the user file: "TALVO.CFG" for "USER.CTL",
// "/srv/gt/TALVO.CFG" for "/srv/gt/USER.CTL".
std::string configBeside(const std::string& userFile);

}  // namespace talvo
