#pragma once
// talvo's command line, read the GNU way (getopt_long: --opt=value or --opt value, unique
// prefixes, -- ends the options), anywhere among the DOS program's own words:
//
//   --dry-run, -n          what a batch run (or quick mode) would change, nothing written
//   --undo [TIME|DAY]      sets back the levels of the last run that changed some, of the
//                          run of TIME (2027-01-02T03:00:00Z) or of DAY's automatic run
//   --max-changes LIMIT    an automatic run that would change more callers changes none
//
// Every other word is the DOS program's, as it always took them: parameter 1 is Q, q, /Q or
// /q for quick mode, anything else (-Q, /X, QUICK, a lone -) is shown as not recognised.
// The limit may also come from the environment, TALVO_MAX_CHANGES (the option wins); only
// a batch run uses it, so only a batch run refuses a bad one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvo {

// A command line that was not understood ends talvo with this exit code, touching no file.
inline constexpr int kUsageExitCode = 64;
// An automatic run held back by its limit: no level written.
inline constexpr int kHeldBackExitCode = 77;

inline constexpr const char* kMaxChangesVariable = "TALVO_MAX_CHANGES";

// At most a count of callers ("50"), a share of the callers swept ("10%"), or either of
// the two ("50,10%": held back only when over both).
struct ChangeLimit {
  std::optional<std::uint64_t> count;
  std::optional<std::uint64_t> percent;
  std::string asGiven;
  // Whether changing `changes` of `callers` stays within the limit.
  bool allows(std::uint64_t changes, std::uint64_t callers) const;
};

std::optional<ChangeLimit> parseChangeLimit(const std::string& text);

// "YYYY-MM-DDTHH:MM:SSZ", a run's time as the journal names it; "YYYY-MM-DD", a day.
bool isJournalTime(std::string_view text);
bool isJournalDay(std::string_view text);

// True for exactly "Q", "q", "/Q" and "/q".
bool isQuickModeSwitch(std::string_view parameter);

enum class TalvoAction { kRun, kUndo, kRefused };

struct TalvoCommand {
  TalvoAction action = TalvoAction::kRun;
  bool dryRun = false;                  // what the run or the undo would change, nothing written
  std::vector<std::string> parameters;  // the DOS program's, with the options taken out
  std::optional<ChangeLimit> maxChanges;
  std::string undoRun;  // --undo: a run's time or a day; empty: the last run that changed levels
  std::string refusal;  // kRefused: why, one line
};

TalvoCommand parseTalvoCommand(const std::vector<std::string>& parameters,
                               const std::optional<std::string>& maxChangesVariable);

}  // namespace talvo
