#include "enforcer/command_line.h"

#include <charconv>

namespace talvo {

namespace {

bool isJournalTime(const std::string& text) {
  return text.size() == 20 && text[4] == '-' && text[10] == 'T' && text.back() == 'Z';
}

TalvoCommand refused(std::string why) {
  TalvoCommand command;
  command.action = TalvoAction::kRefused;
  command.refusal = std::move(why);
  return command;
}

}  // namespace

bool ChangeLimit::allows(std::uint64_t changes, std::uint64_t callers) const {
  if (!percent) return changes <= amount;
  return changes * 100 <= amount * callers;
}

std::optional<ChangeLimit> parseChangeLimit(const std::string& text) {
  ChangeLimit limit;
  limit.asGiven = text;
  std::string digits = text;
  if (!digits.empty() && digits.back() == '%') {
    limit.percent = true;
    digits.pop_back();
  }
  if (digits.empty()) return std::nullopt;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), limit.amount);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (limit.percent && limit.amount > 100) return std::nullopt;
  return limit;
}

TalvoCommand parseTalvoCommand(const std::vector<std::string>& parameters,
                               const std::optional<std::string>& maxChangesVariable) {
  TalvoCommand command;
  bool undo = false;
  std::optional<std::string> limitText = maxChangesVariable;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const std::string& p = parameters[i];
    if (p == "--dry-run" || p == "-n") {
      command.dryRun = true;
    } else if (p == "--undo") {
      undo = true;
      if (i + 1 < parameters.size() && isJournalTime(parameters[i + 1]))
        command.undoRun = parameters[++i];
    } else if (p.starts_with("--undo=")) {
      undo = true;
      command.undoRun = p.substr(7);
      if (!isJournalTime(command.undoRun))
        return refused(
            "--undo names a run by its time in the journal, such as 2027-01-02T03:00:00Z");
    } else if (p == "--max-changes" || p.starts_with("--max-changes=")) {
      if (p == "--max-changes" && i + 1 == parameters.size())
        return refused("--max-changes needs a number of callers or a percentage (N or N%)");
      limitText = p == "--max-changes" ? parameters[++i] : p.substr(14);
      if (!parseChangeLimit(*limitText))
        return refused("--max-changes needs a number of callers or a percentage (N or N%), not " +
                       *limitText);
    } else if (p.starts_with("--")) {
      return refused("unknown option " + p);
    } else {
      command.parameters.push_back(p);
    }
  }
  if (limitText) {
    command.maxChanges = parseChangeLimit(*limitText);
    if (!command.maxChanges)
      return refused(std::string(kMaxChangesVariable) +
                     " needs a number of callers or a percentage (N or N%), not " + *limitText);
  }
  if (undo) command.action = TalvoAction::kUndo;
  return command;
}

}  // namespace talvo
