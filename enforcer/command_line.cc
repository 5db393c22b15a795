/*
 * Turns talvo's words into one TalvoCommand or a refusal with its reason. CommandReader copies the
 * words into an ArgumentVector and steps through them with getopt_long, putting options into its
 * command and other words into the parameters. Only after the last word does it judge the limit
 * and the action, since both depend on whether the command is a batch run, quick mode or an undo.
 * The getopt globals optind and optarg carry the place and the value between the steps, so two
 * parses must not run at once.
 */
#include "enforcer/command_line.h"

#include <getopt.h>

#include <charconv>

namespace talvo {

namespace {

constexpr const char* kLimitForm = "a number of callers, a percentage or both (N, N% or N,N%)";

// Codes above getopt's own 1, and distinct from ':' and '?'. Only 'n' is also a short option: 'u'
// and 'm' are missing from kShortOptions, so -u stays a DOS word.
enum OptionCode : int { kDryRun = 'n', kUndo = 'u', kMaxChanges = 'm' };

// '-': every word that is no option comes back in its place (code 1) instead of the options
// being moved ahead of it; ':': a missing value comes back as ':'.
constexpr const char* kShortOptions = "-:n";
constexpr option kLongOptions[] = {{"dry-run", no_argument, nullptr, kDryRun},
                                   {"undo", optional_argument, nullptr, kUndo},
                                   {"max-changes", required_argument, nullptr, kMaxChanges},
                                   {nullptr, 0, nullptr, 0}};

// Checks no bounds: the callers test the text's size first, and && keeps that order.
bool digitsAt(std::string_view text, std::size_t at, std::size_t count) {
  for (std::size_t i = at; i < at + count; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

int numberAt(std::string_view text, std::size_t at, std::size_t count) {
  int number = 0;
  for (std::size_t i = at; i < at + count; ++i) number = number * 10 + (text[i] - '0');
  return number;
}

bool inRange(std::string_view text, std::size_t at, int low, int high) {
  const int number = numberAt(text, at, 2);
  return number >= low && number <= high;
}

// Takes digits alone and all of them: "12x" stops early, "+5" and "-5" do not start, and a number
// beyond 64 bits is an error, so each gives nothing.
std::optional<std::uint64_t> wholeNumber(std::string_view digits) {
  std::uint64_t number = 0;
  if (digits.empty()) return std::nullopt;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

// One part of a limit, "N" or "N%", into the limit; false when it is neither or repeats one.
bool takeLimitPart(std::string_view part, ChangeLimit& limit) {
  const bool share = part.ends_with('%');
  if (share) part.remove_suffix(1);
  // The % sign picks the slot, so "50,10%" and "10%,50" mean the same while "50,60" fails on a
  // filled slot. A slot may already hold a bad value when false comes back (150 for "150%"), so
  // the caller must drop the whole limit.
  std::optional<std::uint64_t>& slot = share ? limit.percent : limit.count;
  if (slot) return false;
  slot = wholeNumber(part);
  return slot && (!share || *slot <= 100);
}

// Starts from a fresh command, so nothing read before the fault goes along with the refusal.
TalvoCommand refused(std::string why) {
  TalvoCommand command;
  command.action = TalvoAction::kRefused;
  command.refusal = std::move(why);
  return command;
}

// The words as getopt_long wants them, with a program name in front.
class ArgumentVector {
 public:
  explicit ArgumentVector(const std::vector<std::string>& words) : words_{"talvo"} {
    words_.insert(words_.end(), words.begin(), words.end());
    // The pointers lead into the strings of words_, so they are taken only once every word is in:
    // a later insertion could move the strings. The null after them ends the vector as argv does
    // and is not in count().
    for (std::string& word : words_) pointers_.push_back(word.data());
    pointers_.push_back(nullptr);
  }
  int count() const { return int(words_.size()); }
  char** pointers() { return pointers_.data(); }
  const std::string& operator[](int at) const { return words_[std::size_t(at)]; }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

// getopt_long keeps its place between calls; optind = 0 starts it afresh on this vector.
// Only words it reads whole ever reach it (see isDosDashWord), so it never stops inside one.
void restartGetopt() {
  char name[] = "talvo";
  char* none[] = {name, nullptr};
  optind = 0;
  opterr = 0;
  // The reset takes effect inside a call, so this one runs on a vector without words and leaves
  // optind at 1. read() looks at argv_[optind] before its own first call and would otherwise meet
  // the program name at 0.
  getopt_long(1, none, kShortOptions, kLongOptions, nullptr);
}

// A DOS word that getopt_long would take for short options: -Q, -x, -nQ, -h. Only -n is one.
bool isDosDashWord(const std::string& word) {
  return word.starts_with('-') && word.size() > 1 && !word.starts_with("--") && word != "-n";
}

class CommandReader {
 public:
  CommandReader(const std::vector<std::string>& words, std::optional<std::string> limitVariable)
      : argv_(words), limitText_(std::move(limitVariable)) {}

  TalvoCommand read() {
    restartGetopt();
    while (optind < argv_.count()) {
      // DOS words are stepped over by moving optind by hand, which keeps them in order with the
      // words getopt_long hands back as code 1.
      if (isDosDashWord(argv_[optind])) {
        command_.parameters.push_back(argv_[optind++]);
        continue;
      }
      const int code =
          getopt_long(argv_.count(), argv_.pointers(), kShortOptions, kLongOptions, nullptr);
      if (code == -1) break;
      if (auto why = take(code)) return refused(*why);
    }
    for (int rest = optind; rest < argv_.count(); ++rest)  // after --
      command_.parameters.push_back(argv_[rest]);
    return finished();
  }

 private:
  // Nothing means go on; a text is the reason to refuse. For both error codes getopt_long has
  // already moved past the word, hence optind - 1 in the messages.
  std::optional<std::string> take(int code) {
    switch (code) {
      case 1:
        command_.parameters.emplace_back(optarg);
        return std::nullopt;
      case kDryRun:
        command_.dryRun = true;
        return std::nullopt;
      case kUndo:
        return takeUndo();
      case kMaxChanges:
        limitText_ = optarg;
        limitGiven_ = true;
        return std::nullopt;
      case ':':
        return argv_[optind - 1] + " needs a value";
      default:
        return "not an option of talvo: " + argv_[optind - 1];
    }
  }

  // --undo=TIME, or --undo TIME when the next word is no option.
  std::optional<std::string> takeUndo() {
    undo_ = true;
    if (optarg != nullptr) {
      command_.undoRun = optarg;
    } else if (optind < argv_.count() && !argv_[optind].starts_with('-')) {
      command_.undoRun = argv_[optind++];
    } else {
      return std::nullopt;
    }
    if (isJournalTime(command_.undoRun) || isJournalDay(command_.undoRun)) return std::nullopt;
    return "--undo names a run by its time in the journal, such as 2027-01-02T03:00:00Z, or "
           "a day's automatic run, such as 2027-01-02; not " +
           command_.undoRun;
  }

  bool isBatchRun() const {
    return !undo_ &&
           (command_.parameters.empty() || !isQuickModeSwitch(command_.parameters.front()));
  }

  TalvoCommand finished() {
    if (undo_ && !command_.parameters.empty())
      return refused("--undo takes no other parameter: " + command_.parameters.front());
    // A limit given as an option is checked even in quick mode, so "--max-changes 5x Q" is
    // refused, while the same text in the variable is passed over there.
    if (limitText_ && (limitGiven_ || isBatchRun())) {
      command_.maxChanges = parseChangeLimit(*limitText_);
      if (!command_.maxChanges)
        return refused(std::string(limitGiven_ ? "--max-changes" : kMaxChangesVariable) +
                       " needs " + kLimitForm + ", not " + *limitText_);
    }
    if (!isBatchRun()) command_.maxChanges.reset();  // quick mode and the undo have no limit
    if (undo_) command_.action = TalvoAction::kUndo;
    return command_;
  }

  ArgumentVector argv_;
  std::optional<std::string> limitText_;
  bool limitGiven_ = false;
  bool undo_ = false;
  TalvoCommand command_;
};

}  // namespace

// Either part is enough. With "50,10%", 60 changes among 1000 callers are over the count but
// within the share (6000 <= 10000). Multiplying instead of dividing avoids rounding: 10% of 25
// callers allows 2 changes (200 <= 250), not 3.
bool ChangeLimit::allows(std::uint64_t changes, std::uint64_t callers) const {
  const bool withinCount = count && changes <= *count;
  const bool withinShare = percent && changes * 100 <= *percent * callers;
  return withinCount || withinShare;
}

// Without a comma the first substr covers the whole text. "5," fails on its empty second part and
// "1,2,3" on "2,3", which is no whole number.
std::optional<ChangeLimit> parseChangeLimit(const std::string& text) {
  ChangeLimit limit;
  limit.asGiven = text;
  const std::string_view whole = text;
  const std::size_t comma = whole.find(',');
  if (!takeLimitPart(whole.substr(0, comma), limit)) return std::nullopt;
  if (comma != std::string_view::npos && !takeLimitPart(whole.substr(comma + 1), limit))
    return std::nullopt;
  return limit;
}

// The size comes first because the rest reads fixed positions, and the digits before the ranges
// because inRange computes from them unchecked. Form and ranges are tested, not the length of the
// month.
bool isJournalDay(std::string_view text) {
  return text.size() == 10 && digitsAt(text, 0, 4) && text[4] == '-' && digitsAt(text, 5, 2) &&
         text[7] == '-' && digitsAt(text, 8, 2) && inRange(text, 5, 1, 12) &&
         inRange(text, 8, 1, 31);
}

// Second 60 is let through, as in a leap second.
bool isJournalTime(std::string_view text) {
  return text.size() == 20 && isJournalDay(text.substr(0, 10)) && text[10] == 'T' &&
         digitsAt(text, 11, 2) && text[13] == ':' && digitsAt(text, 14, 2) && text[16] == ':' &&
         digitsAt(text, 17, 2) && text[19] == 'Z' && inRange(text, 11, 0, 23) &&
         inRange(text, 14, 0, 59) && inRange(text, 17, 0, 60);
}

bool isQuickModeSwitch(std::string_view parameter) {
  return parameter == "Q" || parameter == "q" || parameter == "/Q" || parameter == "/q";
}

TalvoCommand parseTalvoCommand(const std::vector<std::string>& parameters,
                               const std::optional<std::string>& maxChangesVariable) {
  return CommandReader(parameters, maxChangesVariable).read();
}

}  // namespace talvo
