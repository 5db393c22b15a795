#include "users/users_program.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "common/journal_files.h"
#include "users/changes_writers.h"
#include "users/config_file.h"
#include "users/history.h"
#include "users/list_writers.h"
#include "users/messages.h"
#include "users/name_match.h"
#include "users/options.h"
#include "users/preview.h"
#include "users/record_changes.h"
#include "users/shown_changes.h"
#include "users/shown_text.h"
#include "users/user_file_reader.h"
#include "users/users_info.h"

namespace talvo {

namespace {

constexpr int kDone = 0;
constexpr int kDiffer = 1;
constexpr int kError = 2;
constexpr const char* kBackupName = "USER.OLX";

class UsersRun {
 public:
  UsersRun(DosFiles& files, OutputSink& out, OutputSink& err, const UsersTerminal& terminal,
           std::string directory)
      : files_(files),
        out_(out),
        err_(err),
        terminal_(terminal),
        directory_(std::move(directory)) {}

  int run(const std::vector<std::string>& args) {
    auto parsed = parseUsersOptions(args);
    if (auto* usage = std::get_if<UsageError>(&parsed)) {
      complain(usage->message + "; see " + kUsersProgramName + " --help");
      return kError;
    }
    const UsersOptions& options = std::get<UsersOptions>(parsed);
    bool paged = options.pager && options.action != UsersOptions::Action::kHelp &&
                 options.action != UsersOptions::Action::kVersion;
    if (!paged && terminal_.noPager) terminal_.noPager();
    try {
      int code = dispatch(options);
      out_.flush();
      err_.flush();
      return code;
    } catch (const OutputFailed& failed) {
      complain(std::string("cannot write the output: ") + reasonOf(failed.error()));
      return kError;
    }
  }

 private:
  int dispatch(const UsersOptions& options) {
    switch (options.action) {
      case UsersOptions::Action::kHelp:
        out_ << infoText(kUsersInfo, InfoRequest::kUsage);
        return kDone;
      case UsersOptions::Action::kVersion:
        out_ << infoText(kUsersInfo, InfoRequest::kVersion);
        return kDone;
      case UsersOptions::Action::kChanges:
        return changes(options);
      case UsersOptions::Action::kHistory:
      case UsersOptions::Action::kLastRun:
        return journalView(options);
      case UsersOptions::Action::kList:
        break;
    }
    return list(options);
  }

  // A line on standard error; standard output first, so that both come in order (what a
  // pager would have been given goes to the terminal now).
  void complain(const std::string& message) {
    try {
      out_.flush();
    } catch (const OutputFailed&) {
    }
    if (terminal_.beforeError) terminal_.beforeError();
    try {
      err_ << kUsersProgramName << ": " << message << '\n';
      err_.flush();
    } catch (const OutputFailed&) {
    }
  }

  // A file as the lines on standard error name it: "USER.CTL in /srv/gt".
  std::string placeOf(const std::string& name) const {
    if (directory_.empty() || name.starts_with('/')) return name;
    return name + " in " + directory_;
  }

  bool opened(UserFileReader& reader) {
    if (int error = reader.open(); error != 0) {
      complain(placeOf(reader.name()) + ": " + reasonOf(error));
      return false;
    }
    return true;
  }

  // After the last record: a failed read or a cut-off record makes the run an error.
  bool readToTheEnd(const UserFileReader& reader) {
    if (reader.readError() != 0) {
      complain(placeOf(reader.name()) + ": reading after record " +
               std::to_string(reader.recordsRead()) + " failed: " + reasonOf(reader.readError()));
      return false;
    }
    if (reader.leftoverBytes() != 0) {
      complain(placeOf(reader.name()) + ": " + std::to_string(reader.leftoverBytes()) +
               " bytes left over after record " + std::to_string(reader.recordsRead()) +
               ", not a whole record of 176 bytes; the file is cut off or is no user file");
      return false;
    }
    return true;
  }

  std::optional<RatioConfig> configFor(const UsersOptions& options, bool& failed) {
    std::string name = options.config.value_or(configBeside(options.userFile));
    ConfigFile loaded = loadConfigFile(files_, name);
    if (loaded.config) return loaded.config;
    bool absent = loaded.openError == ENOENT && !options.config;
    if (!absent || options.only != Only::kAll) {
      complain(placeOf(name) + ": " + loaded.problem +
               (options.only != Only::kAll ? "; --only needs the settings to judge by" : ""));
      failed = true;
    } else {
      complain(placeOf(name) + ": " + loaded.problem +
               ": the verdicts are left out (talvo-install writes the settings)");
    }
    return std::nullopt;
  }

  // preview is null when there are no settings. The early return for kAll guards the dereferences
  // below, and configFor has already stopped the run for any other filter without settings.
  static bool wanted(Only only, const Preview* preview) {
    if (only == Only::kAll) return true;
    switch (only) {
      case Only::kOffenders:
        return preview->verdict == Verdict::kOffender;
      case Only::kReinstated:
        return preview->verdict == Verdict::kReinstated;
      case Only::kExempt:
        return preview->verdict == Verdict::kExempt;
      case Only::kChanged:
        return preview->changedByNextRun;
      case Only::kAll:
        break;
    }
    return true;
  }

  // The callers the list shows, in file order: each(number, record, preview or nullptr),
  // and every record read, shown or not, counted by its verdict.
  template <typename Each>
  void eachShown(UserFileReader& reader, const UsersOptions& options,
                 const std::optional<RatioConfig>& config, ListSummary& summary, Each each) {
    std::optional<NamePattern> pattern;
    if (options.namePattern) pattern.emplace(*options.namePattern);
    UserRecord record;
    Preview preview;
    while (reader.next(record)) {
      if (config) {
        preview = previewRecord(*config, record);
        ++summary.perVerdict[std::size_t(preview.verdict)];
      }
      const Preview* judged = config ? &preview : nullptr;
      if (!wanted(options.only, judged)) continue;
      if (pattern && !pattern->matches(shownName(record))) continue;
      each(reader.recordsRead(), record, judged);
      ++summary.shown;
    }
    summary.records = reader.recordsRead();
  }

  // The longest name the table shows, read ahead so that no name is cut. A name GT writes
  // longer meanwhile widens its own row only; the listing itself reports a failed read.
  std::size_t widestName(const UsersOptions& options, const std::optional<RatioConfig>& config) {
    UserFileReader reader(files_, options.userFile);
    std::size_t widest = 0;
    if (reader.open() != 0) return widest;
    if (options.only == Only::kAll && !options.namePattern) return widestOfEvery(reader);
    ListSummary ignored;
    eachShown(reader, options, config, ignored,
              [&](std::uint64_t, const UserRecord& record, const Preview*) {
                widest = std::max(widest, nameBytes(record).size());  // one glyph a byte
              });
    return widest;
  }

  // When every record is shown, only the names need reading, not the whole record and
  // its verdict. A name takes as many columns as it has bytes (one glyph each).
  static std::size_t widestOfEvery(UserFileReader& reader) {
    std::size_t widest = 0;
    UserRecordBytes bytes;
    while (reader.next(bytes)) {
      auto name = bytes.begin() + kUserNameOffset;
      widest = std::max(widest, std::size_t(std::find(name, name + kUserNameSize, 0) - name));
    }
    return widest;
  }

  int list(const UsersOptions& options) {
    UserFileReader reader(files_, options.userFile);
    if (!opened(reader)) return kError;
    bool configFailed = false;
    std::optional<RatioConfig> config = configFor(options, configFailed);
    if (configFailed) return kError;
    ListLayout layout{config ? &*config : nullptr, terminal_.colour, reader.recordsAtOpen(), 0};
    if (options.format == ListFormat::kTable) layout.nameColumns = widestName(options, config);
    auto writer = makeListWriter(options.format, out_, layout);
    writer->begin();
    ListSummary summary;
    eachShown(reader, options, config, summary,
              [&](std::uint64_t number, const UserRecord& record, const Preview* judged) {
                writer->record({number, record, judged});
              });
    writer->end(summary);
    return readToTheEnd(reader) ? kDone : kError;
  }

  // The changes --history shows, whole names or a part of them.
  std::function<bool(const JournalChange&)> historyFilter(const UsersOptions& options) {
    std::optional<NamePattern> pattern;
    if (options.namePattern) pattern.emplace(*options.namePattern);
    return [pattern, name = options.historyName](const JournalChange& change) {
      const std::string shown = shownJournalName(change);
      return (!name || sameName(shown, *name)) && (!pattern || pattern->matches(shown));
    };
  }

  int journalView(const UsersOptions& options) {
    JournalFiles journal(files_);
    const bool lastRunOnly = options.action == UsersOptions::Action::kLastRun;
    ShownChanges shown(
        options.format, out_,
        lastRunOnly ? [](const JournalChange&) { return true; } : historyFilter(options));
    const int code = journalShown(options, journal, shown);
    if (shown.skipped().total() != 0) complain(skippedLinesNotice(shown.skipped(), directory_));
    return code;
  }

  int journalShown(const UsersOptions& options, JournalFiles& journal, ShownChanges& shown) {
    const bool lastRunOnly = options.action == UsersOptions::Action::kLastRun;
    JournaledRun lastRun;
    int error = shown.look(journal, lastRunOnly, &lastRun);
    if (error == ENOENT) {
      noJournal(options.format,
                std::string("no ") + kJournalName + " here: no run has changed a level yet");
      return kDone;
    }
    if (error != 0) return journalFailed(journal, error);
    if (lastRunOnly && shown.runs() == 0) {
      noJournal(options.format, std::string(kJournalName) + " holds no run yet");
      tellOlderRuns(options.format, journal);
      return kDone;
    }
    if (lastRunOnly && options.format == ListFormat::kTable) {
      out_ << lastRunLine(lastRun) << '\n';
      if (shown.rows() == 0) return kDone;
      out_ << '\n';
    }
    if (int showError = shown.show(journal, lastRunOnly); showError != 0)
      return journalFailed(journal, showError);
    if (!lastRunOnly && options.format == ListFormat::kTable) {
      out_ << '\n' << shown.rows() << (shown.rows() == 1 ? " change" : " changes");
      if (options.historyName) out_ << " to " << *options.historyName;
      if (options.namePattern) out_ << " to callers whose name holds " << *options.namePattern;
      out_ << " in " << kJournalName << ", the newest run first.\n";
    }
    if (!lastRunOnly) tellOlderRuns(options.format, journal);
    return kDone;
  }

  int journalFailed(const JournalFiles& journal, int error) {
    complain(placeOf(journal.failedName()) + ": " + reasonOf(error));
    return kError;
  }

  // Where the runs older than those shown are: under the table, or on standard error beside
  // a machine format when some could not be read.
  void tellOlderRuns(ListFormat format, const JournalFiles& journal) {
    std::string older = journal.olderRuns();
    if (older.empty()) return;
    if (format == ListFormat::kTable) {
      older[0] = char(std::toupper(static_cast<unsigned char>(older[0])));
      out_ << older << ".\n";
    } else if (journal.olderRunsUnread()) {
      complain(older);
    }
  }

  // No journal, or no USER.OLX, is no error: a board where no run has changed a level
  // has none. The table says so on standard output; in the machine formats, which give
  // their empty list, the line goes to standard error, where it cannot be taken for data.
  void nothingYet(ListFormat format, const std::string& line) {
    if (format == ListFormat::kTable) {
      out_ << line << '\n';
      return;
    }
    complain(line);
  }

  void noJournal(ListFormat format, const std::string& line) {
    if (format != ListFormat::kTable) HistoryWriter(format, out_).begin();
    nothingYet(format, line);
  }

  int changes(const UsersOptions& options) {
    UserFileReader before(files_, options.oldFile);
    UserFileReader after(files_, options.newFile);
    auto writer = makeChangesWriter(options.format, out_);
    if (int error = before.open(); error == ENOENT && options.oldFile == kBackupName) {
      // talvo makes USER.OLX at its first automatic run: before it, nothing has changed.
      if (options.format != ListFormat::kTable) writer->begin();
      nothingYet(options.format, "no automatic run yet (no USER.OLX here)");
      return kDone;
    } else if (error != 0) {
      complain(placeOf(before.name()) + ": " + reasonOf(error));
      return kError;
    }
    if (!opened(after)) return kError;
    writer->begin();
    ChangesSummary summary{options.oldFile, options.newFile};
    UserRecordBytes a, b;
    for (std::uint64_t number = 1;; ++number) {
      bool inBefore = before.next(a);
      bool inAfter = after.next(b);
      if (!inBefore && !inAfter) break;
      if (inBefore && inAfter && a == b) continue;
      ++summary.differing;
      if (inBefore && inAfter) {
        UserRecord old = decodeUserRecord(a), now = decodeUserRecord(b);
        writer->changed(number, shownName(now), changesBetween(old, now));
      } else if (inAfter) {
        writer->onlyIn(number, shownName(decodeUserRecord(b)), options.newFile);
      } else {
        writer->onlyIn(number, shownName(decodeUserRecord(a)), options.oldFile);
      }
    }
    summary.oldRecords = before.recordsRead();
    summary.newRecords = after.recordsRead();
    writer->end(summary);
    bool whole = readToTheEnd(before);
    if (!readToTheEnd(after) || !whole) return kError;
    return summary.differing == 0 ? kDone : kDiffer;
  }

  DosFiles& files_;
  Output out_;
  Output err_;
  UsersTerminal terminal_;
  std::string directory_;  // where the files are, for the lines on standard error
};

}  // namespace

int runUsers(const std::vector<std::string>& args, DosFiles& files, OutputSink& out,
             OutputSink& err, const UsersTerminal& terminal, const std::string& directory) {
  return UsersRun(files, out, err, terminal, directory).run(args);
}

}  // namespace talvo
