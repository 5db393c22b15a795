// TALVO.JNL crafted by the board's account: a control byte, as it stands or written the way
// the journal writes bytes (%1B), in any field of any line, read by every reader of the
// journal in every format. Nothing a reader shows holds a control byte, and a line talvo
// could not have written is skipped and said to be.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/journal.h"
#include "enforcer/dry_run.h"
#include "enforcer/undo.h"
#include "platform/files/posix_dos_files.h"
#include "tests/support/files/scratch_directory.h"
#include "tests/support/gt_files.h"
#include "tests/support/run_program.h"
#include "users/users_program.h"

namespace talvo::testing {
namespace {

constexpr const char* kMonday = "2027-01-04T03:00:00Z";
constexpr const char* kWednesday = "2027-01-06T03:00:00Z";
constexpr std::int64_t kThursdayNoon = 1799323200;
constexpr std::size_t kWednesdayFirstLine = 10;

// Monday's run lowered two callers (one not made, one level astray), Tuesday's was held
// back, Wednesday's undo of Monday was cut off after one level and told a run cut off before.
const std::vector<std::string> kJournal = {
    "RUN 2027-01-04T03:00:00Z AUTOMATIC basis=F allowance=10 ratio=5 offender=X reinstate=M "
    "exempt=B downgrade=1 upgrade=1 bulletin=1 limit=50,10%25",
    "CHANGE 2027-01-04T03:00:00Z record=2 from=M to=X why=offender files=2/14 kb=120/4800 ratio=7 "
    "name=BOB BROWN",
    "CHANGE 2027-01-04T03:00:00Z record=3 from=M to=X why=offender files=2/11 kb=1/2 ratio=5 "
    "name=MARY JONES",
    "NOTMADE 2027-01-04T03:00:00Z record=3 to=X why=moved name=MARY JONES",
    "ASTRAY 2027-01-04T03:00:00Z record=2 level=X for=BOB%20BROWN back=M name=TOM GREEN",
    "MOVED 2027-01-04T03:00:00Z record=2 now=4 name=BOB BROWN",
    "END 2027-01-04T03:00:00Z changes=1 left=0",
    "RUN 2027-01-05T03:00:00Z AUTOMATIC basis=F allowance=10 ratio=5 offender=X reinstate=M "
    "exempt=B downgrade=1 upgrade=1 bulletin=1 limit=1",
    "HELD 2027-01-05T03:00:00Z changes=2 limit=1",
    "END 2027-01-05T03:00:00Z changes=0 left=0",
    "RUN 2027-01-06T03:00:00Z UNDO of=2027-01-04T03:00:00Z basis=F allowance=10 ratio=5 "
    "offender=X reinstate=M exempt=B downgrade=1 upgrade=1 bulletin=1 limit=-",
    "CHANGE 2027-01-06T03:00:00Z record=4 from=X to=M why=undo files=2/14 kb=120/4800 ratio=- "
    "name=BOB BROWN",
    "CUTOFF 2027-01-06T03:00:00Z run=2026-12-31T03:00:00Z changes=3",
};

// Where a byte goes in a line: into the middle of one of its words (of a key=value word,
// its value), the name counting as one word.
struct Place {
  std::size_t line;
  std::size_t at;
};

std::vector<Place> everyField() {
  std::vector<Place> places;
  for (std::size_t line = 0; line < kJournal.size(); ++line) {
    const std::string& text = kJournal[line];
    const std::size_t nameAt = text.find(" name=");
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = start == nameAt + 1 ? text.size() : text.find(' ', start);
      if (end == std::string::npos) end = text.size();
      const std::size_t equals = text.find('=', start);
      const std::size_t value = equals < end ? equals + 1 : start;
      places.push_back({line, value + (end - value) / 2});
      start = end + 1;
    }
  }
  return places;
}

std::string journalWith(const Place& place, const std::string& bytes) {
  std::string text;
  for (std::size_t line = 0; line < kJournal.size(); ++line) {
    std::string written = kJournal[line];
    if (line == place.line) written.insert(place.at, bytes);
    text += written + "\n";
  }
  return text;
}

// The first byte a terminal, a CSV or a table reader would take for a control: C0 bytes but
// the line end (CSV's CR LF too), DEL, a C1 control in UTF-8, or bytes that are no UTF-8.
std::size_t firstControl(std::string_view shown) {
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const auto byte = static_cast<unsigned char>(shown[i]);
    if (byte == '\n' || (byte == '\r' && i + 1 < shown.size() && shown[i + 1] == '\n')) continue;
    if (byte < 0x20 || byte == 0x7F) return i;
    if (byte < 0x80) continue;
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
    if (length == 0 || i + length > shown.size()) return i;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(shown[i + k]) & 0xC0) != 0x80) return i;
    if (byte == 0xC2 && static_cast<unsigned char>(shown[i + 1]) < 0xA0) return i;  // C1
    i += length - 1;
  }
  return std::string_view::npos;
}

class NoSink : public OutputSink {
 public:
  explicit NoSink(std::string& text) : text_(text) {}
  int write(std::string_view bytes) override {
    text_.append(bytes);
    return 0;
  }

 private:
  std::string& text_;
};

// What a reader shows: standard output and standard error together.
using Reader = std::function<std::string(DosFiles&)>;

Reader users(std::vector<std::string> args) {
  return [args](DosFiles& files) {
    std::string shown;
    NoSink out(shown), err(shown);
    runUsers(args, files, out, err, {}, "/srv/gt");
    return shown;
  };
}

Reader undo(bool dryRun, std::string which = {}) {
  return [=](DosFiles& files) {
    TalvoCommand command;
    command.action = TalvoAction::kUndo;
    command.dryRun = dryRun;
    command.undoRun = which;
    std::ostringstream out, err;
    runUndo(files, command, kThursdayNoon, out, err, "/srv/gt");
    return out.str() + err.str();
  };
}

std::string dryRun(DosFiles& files) {
  TalvoCommand command;
  command.action = TalvoAction::kRun;
  command.dryRun = true;
  std::ostringstream out, err;
  runDryRun(files, command, out, err);
  return out.str() + err.str();
}

struct NamedReader {
  const char* name;
  Reader shown;
  bool readsEveryLine = true;  // and says how many it skipped; the dry run reads the end only
  // The first line it reads and tells of: a reader that needs only the last run reads the
  // journal from its end, the lines of older runs unread.
  std::size_t readsFrom = 0;
};

const std::vector<NamedReader>& everyReader() {
  static const std::vector<NamedReader> readers = {
      {"--history", users({"--history"})},
      {"--history --format csv", users({"--history", "--format", "csv"})},
      {"--history --format json", users({"--history", "--format", "json"})},
      {"--history BOB BROWN", users({"--history", "BOB BROWN"})},
      {"--last-run", users({"--last-run"}), true, kWednesdayFirstLine},
      {"--last-run --format csv", users({"--last-run", "--format", "csv"}), true,
       kWednesdayFirstLine},
      {"--last-run --format json", users({"--last-run", "--format", "json"}), true,
       kWednesdayFirstLine},
      {"talvo --undo --dry-run", undo(true)},
      {"talvo --undo --dry-run MONDAY", undo(true, kMonday)},
      {"talvo --undo --dry-run WEDNESDAY", undo(true, kWednesday), true, kWednesdayFirstLine},
      {"talvo --undo of a run not held", undo(true, "2027-02-01T03:00:00Z")},
      {"talvo --undo", undo(false)},
      {"talvo --dry-run", dryRun, false},
  };
  return readers;
}

RatioConfig settings() {
  RatioConfig config;
  config.ratioBasis = 'F';
  config.freeAllowance = 10;
  config.ratioFactor = 5;
  config.autoDowngrade = config.autoUpgrade = config.createBulletin = 1;
  config.offenderLevel = config.downgradeLevel = 'X';
  config.reinstateLevel = 'M';
  config.exemptLevel = 'B';
  return config;
}

// A control byte, and whether it goes in as it stands or as the journal writes bytes.
struct Crafted {
  char byte;
  bool encoded;
};

std::string nameOf(const ::testing::TestParamInfo<Crafted>& info) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto byte = static_cast<unsigned char>(info.param.byte);
  return std::string(info.param.encoded ? "Encoded" : "AsItStands") + "_" + kHex[byte >> 4] +
         kHex[byte & 0xF];
}

class CraftedJournal : public ::testing::TestWithParam<Crafted> {
 protected:
  void SetUp() override { directory.writeFile("TALVO.CFG", configFileOf(settings())); }

  // The board as Monday's run left it, each reader on the same files.
  std::string shownBy(const NamedReader& reader, const std::string& journal) {
    directory.writeFile(
        "USER.CTL", userFileOf({{.name = "THE SYSOP", .level = 'A'},
                                {.name = "BOB BROWN", .level = 'X', .filesUp = 2, .filesDown = 14},
                                {.name = "MARY JONES", .level = 'M'},
                                {.name = "TOM GREEN", .level = 'M'}}));
    directory.writeFile(kJournalName, journal);
    PosixDosFiles files(directory.path());
    return reader.shown(files);
  }

  std::string crafted() const {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto byte = static_cast<unsigned char>(GetParam().byte);
    if (!GetParam().encoded) return std::string(1, GetParam().byte);
    return std::string{'%', kHex[byte >> 4], kHex[byte & 0xF]};
  }

  ScratchDirectory directory;
};

TEST_P(CraftedJournal, NoReaderShowsAControlByteInAnyField) {
  ASSERT_TRUE(kJournal[kWednesdayFirstLine].starts_with(std::string("RUN ") + kWednesday));
  for (const Place& place : everyField()) {
    const std::string journal = journalWith(place, crafted());
    SCOPED_TRACE(journal.substr(0, journal.find('\n', place.at) + 1));
    for (const NamedReader& reader : everyReader()) {
      const std::string shown = shownBy(reader, journal);
      const std::size_t control = firstControl(shown);
      EXPECT_EQ(control, std::string::npos)
          << reader.name << " shows a control at " << control << ":\n"
          << shown;
      if (!GetParam().encoded && reader.readsEveryLine && place.line >= reader.readsFrom) {
        EXPECT_NE(shown.find("1 that talvo could not have written"), std::string::npos)
            << reader.name << " does not say it skipped the line:\n"
            << shown;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Bytes, CraftedJournal,
                         ::testing::Values(Crafted{'\x1b', false}, Crafted{'\x1b', true},
                                           Crafted{'\x07', false}, Crafted{'\x07', true},
                                           Crafted{'\r', false}, Crafted{'\r', true},
                                           Crafted{'\x08', false}, Crafted{'\x7f', true},
                                           Crafted{'\x7f', false}, Crafted{'\x9b', false},
                                           Crafted{'\x9b', true}, Crafted{'\0', true}),
                         nameOf);

// The real programs through a pipe: an escape in the why and one in the limit.
TEST(CraftedJournalThroughAPipe, TalvoUsersAndTheUndoShowNoEscape) {
  ScratchDirectory directory;
  directory.writeFile("TALVO.CFG", configFileOf(settings()));
  directory.writeFile("USER.CTL", userFileOf({{.name = "BOB BROWN", .level = 'X'},
                                              {.name = "MARY JONES", .level = 'X'}}));
  const std::string run =
      "RUN 2027-01-04T03:00:00Z AUTOMATIC basis=F allowance=10 ratio=5 offender=X reinstate=M "
      "exempt=B downgrade=1 upgrade=1 bulletin=1 limit=%1B[2J\n";
  directory.writeFile(
      kJournalName,
      run +
          "CHANGE 2027-01-04T03:00:00Z record=1 from=M to=X why=offender files=2/14 kb=1/2 "
          "ratio=7 name=BOB BROWN\n"
          "CHANGE 2027-01-04T03:00:00Z record=2 from=M to=X why=\x1b[31m files=2/14 kb=1/2 "
          "ratio=7 name=MARY JONES\n"
          "HELD 2027-01-04T03:00:00Z changes=2 limit=%1B[2J\n");
  for (const std::vector<std::string>& parameters :
       {std::vector<std::string>{"--last-run"}, {"--history", "--format", "csv"}}) {
    const ProgramRun shown = runProgram(TALVO_USERS_BINARY, directory.path(),
                                        {.parameters = parameters, .errorsApart = true});
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_EQ(firstControl(shown.output + shown.errors), std::string::npos) << shown.output;
    EXPECT_NE(shown.errors.find("skipped 1 line of TALVO.JNL in " + directory.path() +
                                ": 1 that talvo could not have written"),
              std::string::npos)
        << shown.errors;
  }
  const ProgramRun undone = runProgram(
      TALVO_BINARY, directory.path(), {.parameters = {"--undo", "--dry-run"}, .errorsApart = true});
  EXPECT_EQ(firstControl(undone.output + undone.errors), std::string::npos) << undone.output;
  EXPECT_NE(undone.output.find("would set back record 1: X -> M (undo): BOB BROWN"),
            std::string::npos)
      << undone.output;
}

}  // namespace
}  // namespace talvo::testing
