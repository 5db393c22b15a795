// A level byte stored only while its record holds what it was decided on, and never past the
// file's end: the same contract through the shared mapping of the real layer and through the
// read-measure-write that layers without mappings use.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/files/posix_dos_files.h"
#include "tests/support/files/scratch_directory.h"

namespace talvo::testing {
namespace {

constexpr std::size_t kRecord = 176;
constexpr std::size_t kLevel = 134;

// The real layer with the stores of a file system that cannot map files.
class UnmappedFiles : public PosixDosFiles {
 public:
  using PosixDosFiles::PosixDosFiles;
  int readAt(FileHandle handle, std::uint64_t at, std::span<std::uint8_t> into,
             std::size_t& got) override {
    return DosFiles::readAt(handle, at, into, got);
  }
  int storeIfUnchanged(FileHandle handle, std::uint64_t checked,
                       std::span<const std::uint8_t> expected, std::uint64_t at, std::uint8_t byte,
                       std::span<std::uint8_t> found, StoreOutcome& outcome) override {
    return DosFiles::storeIfUnchanged(handle, checked, expected, at, byte, found, outcome);
  }
};

std::string record(char name, char level = 'M') {
  std::string bytes(kRecord, '\0');
  bytes[1] = name;
  bytes[kLevel] = level;
  return bytes;
}

std::string records(const std::string& names) {
  std::string file;
  for (char name : names) file += record(name);
  return file;
}

std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

template <class Layer>
class LevelStores : public ::testing::Test {
 protected:
  void open(const std::string& content) {
    directory.writeFile("USER.CTL", content);
    ASSERT_EQ(files.open("USER.CTL", OpenMode::kReadWriteExisting, handle), 0);
  }
  void TearDown() override {
    if (handle >= 0) files.close(handle);
  }
  // Stores 'X' as the level of record index if it still holds expected.
  StoreOutcome storeX(std::uint64_t index, const std::string& expected) {
    std::vector<std::uint8_t> bytes(kRecord);
    StoreOutcome outcome = StoreOutcome::kStored;
    EXPECT_EQ(files.storeIfUnchanged(handle, index * kRecord, bytesOf(expected),
                                     index * kRecord + kLevel, 'X', bytes, outcome),
              0);
    found.assign(bytes.begin(), bytes.end());
    return outcome;
  }
  // What another program (the board) does to the file through a descriptor of its own.
  void boardWrites(const std::string& content) {
    const int board = ::open(directory.pathOf("USER.CTL").c_str(), O_WRONLY);
    ASSERT_GE(board, 0);
    ASSERT_EQ(::pwrite(board, content.data(), content.size(), 0), ssize_t(content.size()));
    ASSERT_EQ(::ftruncate(board, off_t(content.size())), 0);
    ::close(board);
  }

  ScratchDirectory directory;
  Layer files{directory.path()};
  FileHandle handle = -1;
  std::string found;
};

using Layers = ::testing::Types<PosixDosFiles, UnmappedFiles>;
TYPED_TEST_SUITE(LevelStores, Layers);

TYPED_TEST(LevelStores, StoreOnlyIntoARecordThatStillHoldsWhatWasDecidedOn) {
  this->open(records("ABC"));
  EXPECT_EQ(this->storeX(1, record('B')), StoreOutcome::kStored);
  std::string expected = records("ABC");
  expected[kRecord + kLevel] = 'X';
  EXPECT_EQ(this->directory.readFile("USER.CTL"), expected);

  // The board moved C up into B's place: C's record is handed back, and C keeps its level.
  this->boardWrites(records("AC"));
  EXPECT_EQ(this->storeX(1, record('B', 'X')), StoreOutcome::kChanged);
  EXPECT_EQ(this->found, record('C'));
  EXPECT_EQ(this->directory.readFile("USER.CTL"), records("AC"));
}

TYPED_TEST(LevelStores, ARecordTheFileNoLongerReachesIsBeyondItsEndAndTheFileNeverGrows) {
  this->open(records("ABC"));
  EXPECT_EQ(this->storeX(0, record('A')), StoreOutcome::kStored);  // the file is mapped now
  for (const std::string& packed : {records("AB"), records("AB") + std::string(100, 'b')}) {
    this->boardWrites(packed);
    EXPECT_EQ(this->storeX(2, record('C')), StoreOutcome::kBeyondEnd) << packed.size();
    EXPECT_EQ(this->directory.readFile("USER.CTL"), packed) << "no byte past the end";
  }
}

// A file cut to less than a page under a mapping of several pages: the system signals a bus
// error at the look, which must end as "beyond the end", not end the program.
TYPED_TEST(LevelStores, AFileCutUnderItsMappingIsBeyondTheEndNotACrash) {
  const std::string big = records(std::string(200, 'A'));  // about nine pages
  this->open(big);
  EXPECT_EQ(this->storeX(150, record('A')), StoreOutcome::kStored);
  this->boardWrites(records("AB"));
  EXPECT_EQ(this->storeX(150, record('A', 'X')), StoreOutcome::kBeyondEnd);
  EXPECT_EQ(this->directory.readFile("USER.CTL"), records("AB"));
  std::vector<std::uint8_t> into(kRecord);
  std::size_t got = 0;
  EXPECT_EQ(this->files.readAt(this->handle, 150 * kRecord, into, got), 0);
  EXPECT_EQ(got, 0u);
}

// Records the board appends after the file was first mapped, and records a window further
// on in a big file, are looked at and stored as the first ones are.
TYPED_TEST(LevelStores, AppendedRecordsAndFarRecordsAreReached) {
  const std::size_t far = 5 * 1024 * 1024 / kRecord;  // past the first window of the mapping
  this->open(records(std::string(far + 2, 'A')));
  EXPECT_EQ(this->storeX(0, record('A')), StoreOutcome::kStored);
  EXPECT_EQ(this->storeX(far + 1, record('A')), StoreOutcome::kStored);
  const int board = ::open(this->directory.pathOf("USER.CTL").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(board, 0);
  const std::string appended = record('Z');
  ASSERT_EQ(::write(board, appended.data(), appended.size()), ssize_t(appended.size()));
  ::close(board);
  EXPECT_EQ(this->storeX(far + 2, record('Z')), StoreOutcome::kStored);
  std::vector<std::uint8_t> into(kRecord);
  std::size_t got = 0;
  EXPECT_EQ(this->files.readAt(this->handle, (far + 2) * kRecord, into, got), 0);
  ASSERT_EQ(got, kRecord);
  EXPECT_EQ(into[1], 'Z');
  EXPECT_EQ(into[kLevel], 'X');
  EXPECT_EQ(this->directory.readFile("USER.CTL").size(), (far + 3) * kRecord);
}

}  // namespace
}  // namespace talvo::testing
