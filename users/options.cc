/*
 * Reads the command line in two passes: one collects flags, values and loose words, then checked
 * decides which action they make and refuses combinations that don't belong together. Because of
 * this order, options may come in any sequence. The result is either complete options or the first
 * error found.
 */
#include "users/options.h"

#include <map>

namespace talvo {

namespace {

const std::map<std::string, Only> kOnlyWords = {{"offenders", Only::kOffenders},
                                                {"reinstated", Only::kReinstated},
                                                {"changed", Only::kChanged},
                                                {"exempt", Only::kExempt}};
const std::map<std::string, ListFormat> kFormatWords = {
    {"table", ListFormat::kTable}, {"csv", ListFormat::kCsv}, {"json", ListFormat::kJson}};

// Used for one parse only: the flags and words gathered on the way are never reset.
class Parser {
 public:
  explicit Parser(const std::vector<std::string>& args) : args_(args) {}

  std::variant<UsersOptions, UsageError> parse() {
    // Stops at the first error, so a later --help doesn't hide it. The index is a member because
    // option and the "--" case move it past the arguments they take.
    for (at_ = 0; at_ < args_.size() && !error_; ++at_) one(args_[at_]);
    if (error_) return *error_;
    // Help and version skip the checks, so they work beside options that would otherwise clash.
    if (options_.action == UsersOptions::Action::kHelp ||
        options_.action == UsersOptions::Action::kVersion)
      return options_;
    return checked();
  }

 private:
  void one(const std::string& arg) {
    if (arg == "--help" || arg == "-h" || arg == "/?") {
      options_.action = UsersOptions::Action::kHelp;
      // Ends the loop: whatever follows --help is not read, not even a wrong option.
      at_ = args_.size();
    } else if (arg == "--version") {
      options_.action = UsersOptions::Action::kVersion;
      at_ = args_.size();
    } else if (arg == "--changes") {
      changes_ = true;
    } else if (arg == "--history") {
      history_ = true;
    } else if (arg == "--last-run") {
      lastRun_ = true;
    } else if (arg == "--no-pager") {
      options_.pager = false;
    } else if (arg == "--") {
      while (++at_ < args_.size()) files_.push_back(args_[at_]);
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" doesn't come here; it counts as a file.
      option(arg);
    } else {
      files_.push_back(arg);
    }
  }

  // "--name VALUE" or "--name=VALUE".
  void option(const std::string& arg) {
    std::string name = arg, value;
    bool inline_value = false;
    if (auto equals = arg.find('='); equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
      // Remembers that a value was given even if it is empty: "--file=" must not take the next
      // argument.
      inline_value = true;
    }
    // Tested before a value is looked for, so an unknown option at the end is reported as unknown
    // and not as lacking a value.
    if (name != "--file" && name != "--config" && name != "--only" && name != "--format" &&
        name != "--name") {
      fail("unknown option " + name);
      return;
    }
    if (!inline_value) {
      if (at_ + 1 >= args_.size()) {
        fail(name + " needs a value");
        return;
      }
      // Takes the next argument whatever it looks like: "--file --help" names a file called
      // --help.
      value = args_[++at_];
    }
    if (name == "--file") {
      file_ = value;
    } else if (name == "--config") {
      options_.config = value;
    } else if (name == "--name") {
      options_.namePattern = value;
    } else if (name == "--only") {
      word(kOnlyWords, value, name, options_.only, "offenders, reinstated, changed or exempt");
    } else {
      word(kFormatWords, value, name, options_.format, "table, csv or json");
    }
  }

  // Looks the value up exactly, case included. An unknown word leaves the target as it was and
  // sets the error, which lists the choices.
  template <typename Value>
  void word(const std::map<std::string, Value>& words, const std::string& value,
            const std::string& name, Value& into, const char* choices) {
    auto found = words.find(value);
    if (found == words.end())
      fail(name + " takes " + choices + ", not \"" + value + "\"");
    else
      into = found->second;
  }

  // The first rule broken gives the message, so the order of the tests decides what the user
  // reads.
  std::variant<UsersOptions, UsageError> checked() {
    if (int(changes_) + int(history_) + int(lastRun_) > 1)
      return UsageError{"--changes, --history and --last-run are one at a time"};
    if (history_ || lastRun_) return journalView();
    if (changes_) {
      options_.action = UsersOptions::Action::kChanges;
      if (file_ || options_.config || options_.only != Only::kAll)
        return UsageError{
            "--changes compares two files: --file, --config and --only are for the list"};
      // Without files the defaults of UsersOptions stay, USER.OLX and USER.CTL; one file or more
      // than two is an error.
      if (files_.size() == 2) {
        options_.oldFile = files_[0];
        options_.newFile = files_[1];
      } else if (!files_.empty()) {
        return UsageError{"--changes takes two files, OLD and NEW, or none"};
      }
      if (options_.namePattern) return UsageError{"--name is for the list and --history"};
      return options_;
    }
    // Loose words belong only to --changes and --history; the list takes none.
    if (!files_.empty())
      return UsageError{"unexpected \"" + files_[0] + "\" (a user file goes after --file)"};
    if (file_) options_.userFile = *file_;
    return options_;
  }

  // --history [NAME] and --last-run read the journal, not the user file.
  std::variant<UsersOptions, UsageError> journalView() {
    if (file_ || options_.config || options_.only != Only::kAll)
      return UsageError{
          "--history and --last-run read TALVO.JNL: --file, --config and --only "
          "are for the list"};
    if (lastRun_) {
      options_.action = UsersOptions::Action::kLastRun;
      if (!files_.empty() || options_.namePattern)
        return UsageError{
            "--last-run shows every caller of the last run; --history NAME shows "
            "one caller's"};
      return options_;
    }
    options_.action = UsersOptions::Action::kHistory;
    // An unquoted name arrives as several words: JOHN SMITH would be two.
    if (files_.size() > 1)
      return UsageError{"--history takes one name; put a name with spaces in quotes"};
    if (!files_.empty()) options_.historyName = files_[0];
    return options_;
  }

  void fail(std::string message) { error_ = UsageError{std::move(message)}; }

  const std::vector<std::string>& args_;
  std::size_t at_ = 0;
  UsersOptions options_;
  bool changes_ = false;
  bool history_ = false;
  bool lastRun_ = false;
  // Kept apart from options_.userFile, whose default would hide whether --file was given at all.
  std::optional<std::string> file_;
  std::vector<std::string> files_;
  std::optional<UsageError> error_;
};

}  // namespace

std::variant<UsersOptions, UsageError> parseUsersOptions(const std::vector<std::string>& args) {
  return Parser(args).parse();
}

// The slash stays with the directory, so "/USER.CTL" gives "/TALVO.CFG"; a bare file name gives a
// bare TALVO.CFG.
std::string configBeside(const std::string& userFile) {
  auto slash = userFile.rfind('/');
  if (slash == std::string::npos) return "TALVO.CFG";
  return userFile.substr(0, slash + 1) + "TALVO.CFG";
}

}  // namespace talvo
