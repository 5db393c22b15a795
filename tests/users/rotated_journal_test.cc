// The journal as logrotate leaves it (TALVO.JNL, TALVO.JNL.1, TALVO.JNL.2.gz ...): every
// reader shows what it shows over the same nights in one unrotated TALVO.JNL, stops at a
// rotation missing in the middle or one that is no whole gzip file, and says where the
// older runs are.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/journal.h"
#include "tests/support/gzip.h"
#include "tests/users/users_fixture.h"

namespace talvo::testing {
namespace {

// Night n's automatic run: `changes` callers lowered, one of them BOB BROWN, and a change
// the board wrote over (taken back by its NOTMADE line).
std::string night(int n, int changes) {
  const std::string time = journalTime(1798772400 + std::int64_t(n) * 86400);
  JournalRun run{.time = time, .settings = sampleConfig()};
  std::string text = journalLine(run);
  for (int i = 0; i < changes; ++i) {
    const std::string name = i == n % changes ? "BOB BROWN" : "CALLER " + std::to_string(i);
    text += journalLine(JournalChange{.time = time,
                                      .record = std::uint64_t(i + 1),
                                      .from = 'M',
                                      .to = 'X',
                                      .why = "offender",
                                      .filesUp = n,
                                      .filesDown = 14 + i,
                                      .kbUp = 120,
                                      .kbDown = 4800,
                                      .ratio = "7",
                                      .name = name});
  }
  text += journalLine(JournalNotMade{.time = time,
                                     .record = std::uint64_t(changes),
                                     .to = 'X',
                                     .why = kNotMadeOverwritten,
                                     .name = "CALLER " + std::to_string(changes - 1)});
  return text + journalLine(JournalEnd{.time = time, .changes = std::uint64_t(changes - 1)});
}

// One file of a rotated journal: its name and the nights it holds, [first, last].
struct Part {
  std::string name;
  int first, last;
  bool corrupt = false;
};

struct Rotation {
  const char* label;
  std::vector<Part> parts;
  int oldestShown;        // the oldest night the readers reach
  const char* olderRuns;  // what they say of older runs
};

const Rotation kRotations[] = {
    {"PlainFirst", {{"TALVO.JNL", 5, 6}, {"TALVO.JNL.1", 1, 4}}, 1, "No run older than"},
    {"PlainThenCompressed",
     {{"TALVO.JNL", 6, 6},
      {"TALVO.JNL.1", 5, 5},
      {"TALVO.JNL.2.gz", 3, 4},
      {"TALVO.JNL.3.gz", 1, 2}},
     1,
     "(TALVO.JNL.3.gz is the oldest journal)"},
    {"NoRunSinceTheRotation", {{"TALVO.JNL.1", 4, 6}, {"talvo.jnl.2.gz", 1, 3}}, 1, "No run older"},
    {"OneMissingInTheMiddle",
     {{"TALVO.JNL", 5, 6}, {"TALVO.JNL.1", 3, 4}, {"TALVO.JNL.3.gz", 1, 1}},
     3,
     "TALVO.JNL.2 is missing: the runs older than 2027-01-04T03:00:00Z, in TALVO.JNL.3.gz and "
     "older, were not read."},
    {"ACorruptCompressedOne",
     {{"TALVO.JNL", 6, 6}, {"TALVO.JNL.1", 4, 5}, {"TALVO.JNL.2.gz", 1, 3, true}},
     4,
     "The runs older than 2027-01-05T03:00:00Z are in TALVO.JNL.2.gz, which could not be read: "
     "it is not a whole gzip file."},
};

void PrintTo(const Rotation& rotation, std::ostream* out) { *out << rotation.label; }

class RotatedJournal : public UsersTest, public ::testing::WithParamInterface<Rotation> {
 protected:
  static std::string nights(int first, int last, int changes) {
    std::string text;
    for (int n = first; n <= last; ++n) text += night(n, changes);
    return text;
  }

  void writeRotated(const Rotation& rotation, int changes) {
    for (const Part& part : rotation.parts) {
      std::string text = nights(part.first, part.last, changes);
      if (part.name.ends_with(".gz")) text = gzipped(text);
      if (part.corrupt) text[text.size() / 2] ^= 0x55;
      directory.writeFile(part.name, text);
    }
  }

  void writeUnrotated(const Rotation& rotation, int changes) {
    for (const Part& part : rotation.parts)
      std::filesystem::remove(std::filesystem::path(directory.path()) / part.name);
    directory.writeFile(kJournalName, nights(rotation.oldestShown, 6, changes));
  }

  // Each reader's output and errors, the line on older runs apart.
  std::vector<std::string> readers(std::string* olderRuns) {
    const std::vector<std::vector<std::string>> commands = {{"--history"},
                                                            {"--history", "--format", "csv"},
                                                            {"--history", "--format", "json"},
                                                            {"--history", "BOB BROWN"},
                                                            {"--history", "--name", "CALLER 1"},
                                                            {"--last-run"},
                                                            {"--last-run", "--format", "csv"}};
    std::vector<std::string> outputs;
    for (const auto& command : commands) {
      EXPECT_EQ(run(command), 0) << err.text;
      std::string text = out.text;
      constexpr std::string_view kTotalEnd = ", the newest run first.\n";
      if (const std::size_t total = text.rfind(kTotalEnd); total != std::string::npos) {
        if (olderRuns != nullptr && outputs.empty())
          *olderRuns = text.substr(total + kTotalEnd.size());
        text.resize(total + kTotalEnd.size());
      }
      outputs.push_back(text + "|" +
                        (err.text.find("could not") != std::string::npos ||
                                 err.text.find("missing") != std::string::npos
                             ? std::string("(told)")
                             : err.text));
    }
    return outputs;
  }
};

TEST_P(RotatedJournal, EveryReaderShowsWhatTheUnrotatedJournalShowsAndSaysWhereOlderRunsAre) {
  const Rotation& rotation = GetParam();
  writeRotated(rotation, 5);
  std::string olderRuns;
  const std::vector<std::string> rotated = readers(&olderRuns);
  EXPECT_NE(olderRuns.find(rotation.olderRuns), std::string::npos) << olderRuns;
  writeUnrotated(rotation, 5);
  std::vector<std::string> unrotated = readers(nullptr);
  const bool told = rotation.oldestShown != 1;
  for (std::size_t i = 0; i < unrotated.size(); ++i) {
    // Beside CSV and JSON a rotation not read is told on standard error.
    if (told && (i == 1 || i == 2))
      unrotated[i] = unrotated[i].substr(0, unrotated[i].find('|')) + "|(told)";
    EXPECT_EQ(rotated[i], unrotated[i]) << "reader " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Rotations, RotatedJournal, ::testing::ValuesIn(kRotations),
                         [](const auto& param) { return std::string(param.param.label); });

// Nights of tens of thousands of changes, compressed: the table is too long to keep and is
// read twice, each night reached again inside the compressed file from a point kept on the
// way; the rows come out as the unrotated journal's.
TEST_F(UsersTest, LargeCompressedNightsAreReadAgainFromWithinTheFile) {
  const Rotation rotation{
      "Large", {{"TALVO.JNL", 4, 4}, {"TALVO.JNL.1", 3, 3}, {"TALVO.JNL.2.gz", 1, 2}}, 1, ""};
  std::string older;
  for (const Part& part : rotation.parts) {
    std::string text;
    for (int n = part.first; n <= part.last; ++n) text += night(n, 40000);
    directory.writeFile(part.name, part.name.ends_with(".gz") ? gzipped(text) : text);
    older = text + older;
  }
  std::vector<std::string> rotated;
  for (const auto* format : {"table", "csv"}) {
    ASSERT_EQ(run({"--history", "--format", format}), 0) << err.text;
    rotated.push_back(out.text);
  }
  for (const Part& part : rotation.parts)
    std::filesystem::remove(std::filesystem::path(directory.path()) / part.name);
  directory.writeFile(kJournalName, older);
  ASSERT_EQ(run({"--history"}), 0) << err.text;
  EXPECT_EQ(rotated[0], out.text +
                            "No run older than 2027-01-02T03:00:00Z is left "
                            "(TALVO.JNL.2.gz is the oldest journal).\n");
  ASSERT_EQ(run({"--history", "--format", "csv"}), 0) << err.text;
  EXPECT_EQ(rotated[1], out.text);
}

// Lines talvo could not have written, in any rotation and before the first run of a file,
// and lines cut off are skipped and counted as in the unrotated journal; --last-run counts
// those of the last run, which is all it reads.
TEST_F(UsersTest, EveryRotationsSkippedLinesAreCountedAsTheUnrotatedJournalCountsThem) {
  auto withLine = [](std::string nights, std::size_t afterLine, const std::string& line) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < afterLine; ++i) at = nights.find('\n', at) + 1;
    return nights.insert(at, line + "\n");
  };
  const std::string foreignChange =
      "CHANGE 2027-01-07T03:00:00Z record=2 from=M to=X why=\x1b[31m files=2/14 kb=1/2 ratio=7 "
      "name=MARY JONES";
  const std::string compressed = "BEEP 2027-01-01T03:00:00Z\n" + night(1, 3) + night(2, 3);
  const std::string plainOne = "END 2027-01-02T03:00:00Z changes=\x07 left=0\n" +
                               withLine(night(3, 3), 2, "CHANGE 2027-01-04T03:00:00Z record=1\t") +
                               night(4, 3);
  const std::string journal = night(5, 3) + withLine(night(6, 3), 1, foreignChange) +
                              "CHANGE 2027-01-07T03:00:00Z record=3 fr";
  directory.writeFile("TALVO.JNL.2.gz", gzipped(compressed));
  directory.writeFile("TALVO.JNL.1", plainOne);
  directory.writeFile(kJournalName, journal);
  JournalSkipped unrotated;
  readJournal(compressed + plainOne + journal, &unrotated);
  ASSERT_EQ(unrotated.foreign, 3u);
  ASSERT_EQ(unrotated.cutOff, 2u);
  const std::string told = skippedLinesNotice(unrotated, "") + "\n";
  for (const char* format : {"table", "csv", "json"}) {
    SCOPED_TRACE(format);
    ASSERT_EQ(run({"--history", "--format", format}), 0) << err.text;
    EXPECT_NE(err.text.find(told), std::string::npos) << err.text;
    EXPECT_EQ((out.text + err.text).find_first_of("\x1b\x07\t"), std::string::npos);
    const std::string rotated = out.text;
    std::filesystem::rename(std::filesystem::path(directory.path()) / kJournalName,
                            std::filesystem::path(directory.path()) / "KEPT");
    for (const char* name : {"TALVO.JNL.2.gz", "TALVO.JNL.1"})
      std::filesystem::rename(std::filesystem::path(directory.path()) / name,
                              std::filesystem::path(directory.path()) / (std::string(name) + "x"));
    directory.writeFile(kJournalName, compressed + plainOne + journal);
    ASSERT_EQ(run({"--history", "--format", format}), 0) << err.text;
    EXPECT_NE(err.text.find(told), std::string::npos) << err.text;
    EXPECT_EQ(rotated.substr(0, out.text.size()), out.text) << "the same rows";
    for (const char* name : {"TALVO.JNL.2.gz", "TALVO.JNL.1"})
      std::filesystem::rename(std::filesystem::path(directory.path()) / (std::string(name) + "x"),
                              std::filesystem::path(directory.path()) / name);
    std::filesystem::rename(std::filesystem::path(directory.path()) / "KEPT",
                            std::filesystem::path(directory.path()) / kJournalName);
  }
  ASSERT_EQ(run({"--last-run"}), 0) << err.text;
  EXPECT_NE(err.text.find(skippedLinesNotice({.cutOff = 1, .foreign = 1}, "") + "\n"),
            std::string::npos)
      << err.text;
}

}  // namespace
}  // namespace talvo::testing
