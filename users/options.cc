/*
 * Turns the argument list into options or into one message about what is wrong. Parser walks the
 * arguments with a shared index, which the handlers move on when they use up more than one. File
 * names and the --changes switch are only gathered on the way and weighed against each other after
 * the walk, so --changes may stand before or after its files.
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

class Parser {
 public:
  explicit Parser(const std::vector<std::string>& args) : args_(args) {}

  std::variant<UsersOptions, UsageError> parse() {
    // Stops at the first error, so a later one cannot replace it.
    for (at_ = 0; at_ < args_.size() && !error_; ++at_) one(args_[at_]);
    if (error_) return *error_;
    if (options_.action == UsersOptions::Action::kHelp ||
        options_.action == UsersOptions::Action::kVersion)
      return options_;
    return checked();
  }

 private:
  void one(const std::string& arg) {
    if (arg == "--help" || arg == "-h" || arg == "/?") {
      options_.action = UsersOptions::Action::kHelp;
      // Ends the walk: nothing after --help is looked at, so a wrong option there goes unreported,
      // while one before it still wins.
      at_ = args_.size();
    } else if (arg == "--version") {
      options_.action = UsersOptions::Action::kVersion;
      at_ = args_.size();
    } else if (arg == "--changes") {
      changes_ = true;
    } else if (arg == "--") {
      while (++at_ < args_.size()) files_.push_back(args_[at_]);
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" is too short to come here and counts as a file name.
      option(arg);
    } else {
      files_.push_back(arg);
    }
  }

  // "--name VALUE" or "--name=VALUE".
  void option(const std::string& arg) {
    std::string name = arg, value;
    bool inline_value = false;
    // Only the first "=" splits: --file=a=b has the value a=b, and --file= has an empty value
    // instead of taking the next argument.
    if (auto equals = arg.find('='); equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
      inline_value = true;
    }
    if (name != "--file" && name != "--config" && name != "--only" && name != "--format") {
      fail("unknown option " + name);
      return;
    }
    if (!inline_value) {
      if (at_ + 1 >= args_.size()) {
        fail(name + " needs a value");
        return;
      }
      // Takes the next argument as it stands, even one starting with "-", and moves at_ so that
      // the loop does not read it again.
      value = args_[++at_];
    }
    if (name == "--file") {
      file_ = value;
    } else if (name == "--config") {
      options_.config = value;
    } else if (name == "--only") {
      word(kOnlyWords, value, name, options_.only, "offenders, reinstated, changed or exempt");
    } else {
      word(kFormatWords, value, name, options_.format, "table, csv or json");
    }
  }

  template <typename Value>
  void word(const std::map<std::string, Value>& words, const std::string& value,
            const std::string& name, Value& into, const char* choices) {
    auto found = words.find(value);
    if (found == words.end())
      fail(name + " takes " + choices + ", not \"" + value + "\"");
    else
      into = found->second;
  }

  std::variant<UsersOptions, UsageError> checked() {
    if (changes_) {
      options_.action = UsersOptions::Action::kChanges;
      // No word of --only stands for kAll, so any other value shows that the option was given.
      if (file_ || options_.config || options_.only != Only::kAll)
        return UsageError{
            "--changes compares two files: --file, --config and --only are for the list"};
      if (files_.size() == 2) {
        options_.oldFile = files_[0];
        options_.newFile = files_[1];
      } else if (!files_.empty()) {
        return UsageError{"--changes takes two files, OLD and NEW, or none"};
      }
      return options_;
    }
    if (!files_.empty())
      return UsageError{"unexpected \"" + files_[0] + "\" (a user file goes after --file)"};
    if (file_) options_.userFile = *file_;
    return options_;
  }

  void fail(std::string message) { error_ = UsageError{std::move(message)}; }

  const std::vector<std::string>& args_;
  std::size_t at_ = 0;
  UsersOptions options_;
  bool changes_ = false;
  std::optional<std::string> file_;
  std::vector<std::string> files_;
  std::optional<UsageError> error_;
};

}  // namespace

std::variant<UsersOptions, UsageError> parseUsersOptions(const std::vector<std::string>& args) {
  return Parser(args).parse();
}

std::string configBeside(const std::string& userFile) {
  auto slash = userFile.rfind('/');
  if (slash == std::string::npos) return "TALVO.CFG";
  // The slash itself is kept, so "/USER.CTL" gives "/TALVO.CFG" and not a name in the current
  // directory.
  return userFile.substr(0, slash + 1) + "TALVO.CFG";
}

}  // namespace talvo
