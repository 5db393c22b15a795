#pragma once
// talvo's command line: the options of this port, each starting with "--" (and -n), taken
// out before the DOS program's own parameter 1 (Q, /Q, or anything else) is looked at.
//
//   --dry-run, -n          what a batch run would change, without writing anything
//   --undo [TIME]          sets back the levels of the last journaled run (or the run of TIME)
//   --max-changes N|N%     an automatic run that would change more callers changes none
//
// The limit may also come from the environment, TALVO_MAX_CHANGES; the option wins.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace talvo {

// A parameter starting with "--" that is none of the above ends talvo with this exit code
// (the usual one for a command line that was not understood), touching no file.
inline constexpr int kUsageExitCode = 64;
// An automatic run held back by its limit: no level written.
inline constexpr int kHeldBackExitCode = 77;

inline constexpr const char* kMaxChangesVariable = "TALVO_MAX_CHANGES";

// At most this many callers, or this share of the callers swept.
struct ChangeLimit {
  std::uint64_t amount = 0;
  bool percent = false;
  std::string asGiven;
  // Whether changing `changes` of `callers` stays within the limit.
  bool allows(std::uint64_t changes, std::uint64_t callers) const;
};

std::optional<ChangeLimit> parseChangeLimit(const std::string& text);

enum class TalvoAction { kRun, kUndo, kRefused };

struct TalvoCommand {
  TalvoAction action = TalvoAction::kRun;
  bool dryRun = false;                  // what the run or the undo would change, nothing written
  std::vector<std::string> parameters;  // the DOS program's, with the options taken out
  std::optional<ChangeLimit> maxChanges;
  std::string undoRun;  // --undo TIME: the run's time; empty: the last run
  std::string refusal;  // kRefused: why, one line
};

TalvoCommand parseTalvoCommand(const std::vector<std::string>& parameters,
                               const std::optional<std::string>& maxChangesVariable);

}  // namespace talvo
