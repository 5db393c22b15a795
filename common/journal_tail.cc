#include "common/journal_tail.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <set>
#include <string_view>

namespace talvo {

namespace {

// The first words of a line: its kind and its run's time, then the next word.
struct LineStart {
  std::string_view word, time, third;
};

LineStart lineStartOf(std::string_view line) {
  LineStart start;
  std::string_view* parts[] = {&start.word, &start.time, &start.third};
  for (std::string_view* part : parts) {
    const std::size_t space = std::min(line.find(' '), line.size());
    *part = line.substr(0, space);
    line.remove_prefix(std::min(space + 1, line.size()));
  }
  return start;
}

// The value of " key=" in a line.
std::string_view valueIn(std::string_view line, std::string_view key) {
  for (std::size_t at = line.find(key); at != std::string_view::npos; at = line.find(key, at + 1)) {
    const std::size_t value = at + key.size() + 1;
    if (at == 0 || line[at - 1] != ' ' || value > line.size() || line[value - 1] != '=') continue;
    const std::string_view rest = line.substr(value);
    return rest.substr(0, std::min(rest.find(' '), rest.size()));
  }
  return {};
}

JournalRunKind runKindOf(std::string_view word) {
  if (word == "QUICK") return JournalRunKind::kQuick;
  if (word == "UNDO") return JournalRunKind::kUndo;
  return JournalRunKind::kAutomatic;
}

// Takes the journal's lines from the last backwards and gathers the runs without an END,
// until the look has seen what it takes in.
class CutOffFinder {
 public:
  explicit CutOffFinder(CutOffLook look) : look_(look) {}

  // One whole line without its end. False: nothing before it matters.
  bool take(std::string_view line) {
    if (line.find('\t') != std::string_view::npos) return true;  // a line a crash cut off
    if (!holdsOnlyWrittenBytes(line)) return true;               // a line talvo never wrote
    const LineStart start = lineStartOf(line);
    if (!hasJournalTimeForm(start.time)) return true;  // no report shows a foreign time
    if (start.word == "CUTOFF") {
      told_.insert(std::string(valueIn(line, "run")));
      return true;
    }
    if (!run_ || run_->time != start.time) run_ = RunSeen{std::string(start.time)};
    if (start.word == "RUN") return runStarts(runKindOf(start.third));
    if (start.word == "CHANGE") ++run_->changes;
    if (start.word == "NOTMADE") ++run_->notMade;  // written ahead, then not made
    if (start.word == "END") run_->ended = true;
    return !run_->ended ||
           (look_ == CutOffLook::kSinceLastBatchRun && ++run_->lines <= kQuickRunLines);
  }

  // Oldest first.
  std::vector<CutOffRun> found() const { return {found_.rbegin(), found_.rend()}; }

 private:
  // An ended run is read back to its RUN line only to learn whether it was quick mode's,
  // which changes one caller: a run of more lines was a batch run, and ends the look.
  static constexpr std::uint64_t kQuickRunLines = 8;

  struct RunSeen {
    std::string time;
    std::uint64_t changes = 0, notMade = 0;
    std::uint64_t lines = 0;  // read back since its END
    bool ended = false;
  };

  bool runStarts(JournalRunKind kind) {
    if (!run_->ended && !told_.contains(run_->time))
      found_.push_back({run_->time, kind, run_->changes - std::min(run_->notMade, run_->changes)});
    run_.reset();
    return look_ == CutOffLook::kSinceLastBatchRun && kind == JournalRunKind::kQuick;
  }

  CutOffLook look_;
  std::set<std::string> told_;  // runs a CUTOFF line named
  std::optional<RunSeen> run_;  // the run whose lines are being read back
  std::vector<CutOffRun> found_;
};

// Reads the bytes of [at, at + into.size()) into `into`; 0 or an errno.
using ReadAt = std::function<int(std::uint64_t at, std::string& into)>;

// Hands the finder the whole lines of a text of `size` bytes, from the last backwards, a
// block at a time. A last line without its end (a run killed while writing it) is left out.
int lookBack(std::uint64_t size, const ReadAt& readAt, CutOffFinder& finder) {
  std::string pending, block;  // pending: the bytes read and not yet handed on
  std::uint64_t position = size;
  bool lastLineSeen = false;
  while (position > 0) {
    const std::uint64_t length = std::min<std::uint64_t>(kJournalTailBlock, position);
    position -= length;
    block.resize(length);
    if (int error = readAt(position, block); error != 0) return error;
    pending.insert(0, block);
    if (!lastLineSeen) {
      const std::size_t end = pending.rfind('\n');
      if (end == std::string::npos) continue;
      pending.resize(end + 1);
      lastLineSeen = true;
    }
    std::size_t end = pending.size();  // just past a line's '\n'
    while (end > 0) {
      const std::size_t before = end == 1 ? std::string::npos : pending.rfind('\n', end - 2);
      if (before == std::string::npos && position > 0) break;  // its start is not read yet
      const std::size_t start = before == std::string::npos ? 0 : before + 1;
      if (!finder.take(std::string_view(pending).substr(start, end - 1 - start))) return 0;
      end = start;
    }
    pending.resize(end);
  }
  return 0;
}

int readAll(DosFiles& files, FileHandle handle, std::uint64_t at, std::string& into) {
  if (int error = files.seek(handle, at); error != 0) return error;
  std::size_t done = 0;
  while (done < into.size()) {
    std::size_t got = 0;
    auto* bytes = reinterpret_cast<std::uint8_t*>(into.data()) + done;
    if (int error = files.read(handle, std::span(bytes, into.size() - done), got); error != 0)
      return error;
    if (got == 0) return EIO;  // shorter than it measured: not the journal it was
    done += got;
  }
  return 0;
}

}  // namespace

std::vector<CutOffRun> cutOffRunsIn(std::string_view text, CutOffLook look) {
  CutOffFinder finder(look);
  lookBack(
      text.size(),
      [text](std::uint64_t at, std::string& into) {
        text.substr(at, into.size()).copy(into.data(), into.size());
        return 0;
      },
      finder);
  return finder.found();
}

int readCutOffRuns(DosFiles& files, CutOffLook look, std::vector<CutOffRun>& runs) {
  runs.clear();
  FileHandle handle = -1;
  if (int error = files.open(kJournalName, OpenMode::kReadRegularFile, handle); error != 0)
    return error == ENOENT ? 0 : error;
  std::uint64_t size = 0;
  CutOffFinder finder(look);
  int error = files.size(handle, size);
  if (error == 0)
    error = lookBack(
        size, [&](std::uint64_t at, std::string& into) { return readAll(files, handle, at, into); },
        finder);
  files.close(handle);
  if (error == 0) runs = finder.found();
  return error;
}

}  // namespace talvo
