#include "platform/files/record_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <span>
#include <string>
#include <vector>

#include "platform/files/posix_dos_files.h"
#include "platform/process/program_end.h"
#include "tests/support/files/fault_injecting_files.h"
#include "tests/support/files/scratch_directory.h"
#include "tests/support/files/write_placement_files.h"
#include "tests/support/program_end_of.h"

namespace talvo::testing {
namespace {

constexpr std::size_t kRecord = 176;
using Record = std::vector<std::uint8_t>;

// Record n: every byte n + its offset, so records differ from each other and within.
Record recordNumber(std::size_t n) {
  // The sum is cut to a byte, so it wraps: byte 100 of record 200 is 300 - 256 = 44. The pattern
  // repeats after 256 records, which makes record 256 equal to record 0.
  Record record(kRecord);
  for (std::size_t i = 0; i < kRecord; ++i) record[i] = std::uint8_t(n + i);
  return record;
}

// Gives count * 176 bytes plus the extra ones, which stand for a record cut off at the end: (3, 5)
// makes 533 bytes.
std::string fileOfRecords(std::size_t count, std::size_t extraBytes = 0) {
  std::string bytes;
  for (std::size_t n = 0; n < count; ++n) {
    Record record = recordNumber(n);
    bytes.append(record.begin(), record.end());
  }
  return bytes + std::string(extraBytes, 'k');
}

class RecordFileTest : public ::testing::Test {
 protected:
  ScratchDirectory directory;
  PosixDosFiles disk{directory.path()};
  FaultInjectingFiles files{disk};

  // Closes of any file through the file layer so far.
  int closeCalls() const {
    return int(std::count_if(files.log().begin(), files.log().end(), [](const FileEvent& event) {
      return event.operation == FileOperation::kClose;
    }));
  }
};

TEST_F(RecordFileTest, ReadsEveryWholeRecordThenEndsWithError100OnACutOffOne) {
  directory.writeFile("user.ctl", fileOfRecords(3, 5));
  RecordFile file(files, "USER.CTL", kRecord);
  ASSERT_EQ(file.openExisting(), 0);
  Record record(kRecord);
  for (std::size_t n = 0; n < 3; ++n) {
    ASSERT_FALSE(file.atEnd());
    file.readRecord(record);
    EXPECT_EQ(record, recordNumber(n));
    EXPECT_EQ(file.positionInRecords(), n + 1);
  }
  // atEnd is about bytes, not whole records: a cut-off record still counts as something to read,
  // and reading it is what fails.
  EXPECT_FALSE(file.atEnd());  // 5 bytes are left
  EXPECT_EQ(programEndOf([&] { file.readRecord(record); }),
            std::make_pair(100, std::string("Runtime error 100 at reading USER.CTL.")));
}

// GT appending a caller: the last record shows cut short for a moment (Linux can show an
// append that crosses a page as a file ending at the page). It is read again and read whole.
TEST_F(RecordFileTest, ARecordBeingAppendedIsReadOnceItIsWhole) {
  directory.writeFile("USER.CTL", fileOfRecords(3).substr(0, 2 * kRecord + 100));
  files.afterCall(FileOperation::kRead, "USER.CTL", [&, done = false]() mutable {
    if (done) return;
    done = true;
    directory.writeFile("USER.CTL", fileOfRecords(3));  // the rest of the append lands
  });
  RecordFile file(files, "USER.CTL", kRecord);
  ASSERT_EQ(file.openExisting(), 0);
  Record record(kRecord);
  for (std::size_t n = 0; n < 3; ++n) {
    file.readRecord(record);
    EXPECT_EQ(record, recordNumber(n));
  }
  EXPECT_TRUE(file.atEnd());
}

// A buffer of records at a time, as quick mode scans: the same records in the same order,
// the position past them, and the cut-off record still error 100.
TEST_F(RecordFileTest, BufferedRecordsAreEveryWholeRecordInOrderThenError100) {
  directory.writeFile("USER.CTL", fileOfRecords(2000, 5));
  RecordFile file(files, "USER.CTL", kRecord);
  ASSERT_EQ(file.openExisting(), 0);
  std::string seen;
  std::size_t calls = 0;
  // Bounded by the position and not by atEnd, because the 5 bytes left over keep atEnd false and
  // one more call would end the program.
  while (file.positionInRecords() < 2000) {
    std::span<const std::uint8_t> records = file.readBufferedRecords();
    // A returned span never stops inside a record, even where a buffer does not divide evenly by
    // 176.
    ASSERT_EQ(records.size() % kRecord, 0u);
    seen.append(records.begin(), records.end());
    // The position has already moved past the whole span when the call returns, not record by
    // record as the caller uses it.
    EXPECT_EQ(file.positionInRecords() * kRecord, seen.size());
    ++calls;
  }
  EXPECT_EQ(seen, fileOfRecords(2000));
  EXPECT_GT(calls, 1u);  // more than one buffer
  EXPECT_FALSE(file.atEnd());
  EXPECT_EQ(programEndOf([&] { file.readBufferedRecords(); }),
            std::make_pair(100, std::string("Runtime error 100 at reading USER.CTL.")));
}

TEST_F(RecordFileTest, AnEmptyFileIsAtItsEndAndCannotBeRead) {
  directory.writeFile("TALVO.CFG", "");
  RecordFile file(files, "TALVO.CFG", 14);
  ASSERT_EQ(file.openExisting(), 0);
  EXPECT_TRUE(file.atEnd());
  std::vector<std::uint8_t> record(14);
  EXPECT_EQ(programEndOf([&] { file.readRecord(record); }),
            std::make_pair(100, std::string("Runtime error 100 at reading TALVO.CFG.")));
}

TEST_F(RecordFileTest, OpenFailuresAreReturnedNotEnded) {
  {
    RecordFile missing(files, "USER.CTL", kRecord);
    EXPECT_EQ(missing.openExisting(), ENOENT);
  }
  EXPECT_EQ(closeCalls(), 0) << "a file that never opened closes nothing at its end";
  directory.writeFile("USER.CTL", fileOfRecords(1));
  directory.makeReadOnly("USER.CTL");
  RecordFile readOnly(files, "user.ctl", kRecord);
  EXPECT_EQ(readOnly.openExisting(), EACCES);
  EXPECT_EQ(readOnly.createAnew(), EACCES);
  EXPECT_EQ(directory.readFile("USER.CTL"), fileOfRecords(1));
}

TEST_F(RecordFileTest, BufferedWritesCountInTheSizeAndAreReadBack) {
  RecordFile file(files, "$$USER!.CTL", kRecord);
  ASSERT_EQ(file.createAnew(), 0);
  EXPECT_TRUE(file.atEnd());
  for (std::size_t n = 0; n < 3; ++n) file.writeRecord(recordNumber(n));
  EXPECT_TRUE(file.atEnd());
  EXPECT_EQ(file.positionInRecords(), 3u);
  file.seekRecord(1);
  EXPECT_FALSE(file.atEnd());
  Record record(kRecord);
  file.readRecord(record);
  EXPECT_EQ(record, recordNumber(1));
  file.writeRecord(recordNumber(7));  // over record 2, after a read
  EXPECT_TRUE(file.atEnd());
  file.close();
  EXPECT_FALSE(files.holdsOpen("$$USER!.CTL"));
  Record seventh = recordNumber(7);
  std::string expected = fileOfRecords(2) + std::string(seventh.begin(), seventh.end());
  EXPECT_EQ(directory.readFile("$$USER!.CTL"), expected);
}

TEST_F(RecordFileTest, OneRecordIsRewrittenInPlaceAfterReadingPastIt) {
  directory.writeFile("USER.CTL", fileOfRecords(5));
  RecordFile file(files, "USER.CTL", kRecord);
  ASSERT_EQ(file.openExisting(), 0);
  Record record(kRecord);
  for (int n = 0; n < 3; ++n) file.readRecord(record);
  // Three reads leave the position at 3; going back one makes record 2, the one held in the
  // buffer, the next to be written.
  file.seekRecord(file.positionInRecords() - 1);
  record[0] = 'Z';
  file.writeRecord(record);
  file.readRecord(record);
  // The write moved the position to 3, and what was read ahead must still match it: the next
  // record is number 3, not the one just changed.
  EXPECT_EQ(record, recordNumber(3));
  file.close();
  std::string expected = fileOfRecords(5);
  // Record 2 starts at byte 2 * 176 = 352; just that byte differs from the original file.
  expected[2 * kRecord] = 'Z';
  EXPECT_EQ(directory.readFile("USER.CTL"), expected);
}

// The old 30 bytes are longer than the one record of 14, so a file that was not cut would keep 16
// bytes of the old content.
TEST_F(RecordFileTest, CreatingAnewCutsAnExistingFile) {
  directory.writeFile("talvo.cfg", std::string(30, 'x'));
  RecordFile file(files, "TALVO.CFG", 14);
  ASSERT_EQ(file.createAnew(), 0);
  file.writeRecord(std::vector<std::uint8_t>(14, 'c'));
  file.close();
  EXPECT_EQ(directory.names(), std::vector<std::string>{"talvo.cfg"});
  EXPECT_EQ(directory.readFile("talvo.cfg"), std::string(14, 'c'));
}

// A file left open belongs to a run that is ending on a failure: nothing more is written
// after the failure.
TEST_F(RecordFileTest, AFileLeftOpenThrowsAwayWhatIsStillBuffered) {
  {
    RecordFile file(files, "$$USER!.CTL", kRecord);
    ASSERT_EQ(file.createAnew(), 0);
    for (std::size_t n = 0; n < 4; ++n) file.writeRecord(recordNumber(n));
  }
  EXPECT_EQ(directory.readFile("$$USER!.CTL"), "");
  EXPECT_EQ(files.count(FileOperation::kWrite, "$$USER!.CTL"), 0);
  EXPECT_EQ(files.count(FileOperation::kClose, "$$USER!.CTL"), 1);
}

TEST_F(RecordFileTest, ASweepOverALargeFileMakesFewCalls) {
  directory.writeFile("USER.CTL", fileOfRecords(10000));
  RecordFile file(files, "USER.CTL", kRecord);
  ASSERT_EQ(file.openExisting(), 0);
  Record record(kRecord);
  std::size_t records = 0;
  while (!file.atEnd()) {
    file.readRecord(record);
    ++records;
  }
  file.close();
  EXPECT_EQ(records, 10000u);
  EXPECT_EQ(record, recordNumber(9999));
  // The file is 1,760,000 bytes, so fewer than 100 reads means over 17,000 bytes a read on
  // average. A read per record would take 10,000.
  EXPECT_LT(files.count(FileOperation::kRead, "USER.CTL"), 100);
  EXPECT_LE(files.count(FileOperation::kSize, "USER.CTL"), 2);  // at the start and the end
  // Covers operations of every kind, so the reads cannot be saved at the cost of other calls.
  EXPECT_LT(files.log().size(), 110u);
}

// GT may add a caller while a sweep runs; the sweep must still reach that record, or an
// automatic run would leave the new caller out of the user file it swaps in.
TEST_F(RecordFileTest, RecordsAppendedDuringTheSweepAreStillRead) {
  directory.writeFile("USER.CTL", fileOfRecords(2));
  RecordFile file(files, "USER.CTL", kRecord);
  ASSERT_EQ(file.openExisting(), 0);
  Record record(kRecord);
  // Uses up one of the two records, so the sweep has begun and knows the old size of 352 bytes.
  file.readRecord(record);
  ASSERT_FALSE(file.atEnd());
  directory.writeFile("USER.CTL", fileOfRecords(3));  // GT appends a caller
  file.readRecord(record);
  // The position is now 352, the end as first measured. The file must be measured again before the
  // end is reported, which finds 528 bytes and one more record.
  ASSERT_FALSE(file.atEnd());
  file.readRecord(record);
  EXPECT_EQ(record, recordNumber(2));
  EXPECT_TRUE(file.atEnd());
}

TEST_F(RecordFileTest, WritingALargeFileMakesFewCalls) {
  RecordFile file(files, "$$USER!.CTL", kRecord);
  ASSERT_EQ(file.createAnew(), 0);
  for (std::size_t n = 0; n < 10000; ++n) file.writeRecord(recordNumber(n));
  file.close();
  EXPECT_EQ(directory.readFile("$$USER!.CTL"), fileOfRecords(10000));
  EXPECT_LT(files.count(FileOperation::kWrite, "$$USER!.CTL"), 100);
  // Writing in order needs no seek, as the handle already stands where the next block goes.
  EXPECT_EQ(files.count(FileOperation::kSeek, "$$USER!.CTL"), 0);
}

// Whole records, 176 bytes each, go out in blocks that end on the file's pages, the part
// of a record beyond a block's end going with the next; what is read back is every record.
TEST_F(RecordFileTest, BlocksOfALargeFileEndOnItsPages) {
  // Stands in for the usual wrapper because it keeps a list of the writes, which the page check
  // needs.
  WritePlacementFiles placed(directory.path());
  RecordFile file(placed, "$$USER!.CTL", kRecord);
  ASSERT_EQ(file.createAnew(), 0);
  // A page does not hold a whole number of records: 23 of them fill 4048 of 4096 bytes, so the
  // 24th gives 48 bytes to that page and 128 to the next.
  for (std::size_t n = 0; n < 10000; ++n) file.writeRecord(recordNumber(n));
  file.close();
  EXPECT_EQ(directory.readFile("$$USER!.CTL"), fileOfRecords(10000));
  // Without several writes the page check would say little about the blocks inside the file.
  ASSERT_GT(placed.writes.size(), 2u);
  EXPECT_TRUE(blocksEndOnPages(placed.writes, 4096));
}

// The new backup (the file with room set aside) goes to the disk as it is written: ranges
// one after the other from its start, each of bytes already written, most of the file
// before its flush; a file without room set aside is left to the flush.
TEST_F(RecordFileTest, ALargeBackupIsSentToTheDiskAsItIsWritten) {
  constexpr std::size_t kRecords = 150'000;  // 26 MB
  for (bool reserved : {true, false}) {
    WritePlacementFiles placed(directory.path());
    RecordFile file(placed, "$$USER!.CTL", kRecord);
    ASSERT_EQ(file.createAnew(), 0);
    if (reserved) file.reserve(kRecords * kRecord);
    for (std::size_t n = 0; n < kRecords; ++n) file.writeRecord(recordNumber(n));
    file.flushToDisk();
    file.close();
    if (!reserved) {
      EXPECT_TRUE(placed.writebacks.empty());
      continue;
    }
    std::uint64_t next = 0;
    for (std::size_t i = 0; i < placed.writebacks.size(); ++i) {
      EXPECT_EQ(placed.writebacks[i].at, next);
      next += placed.writebacks[i].bytes;
      EXPECT_LE(next, placed.writtenWhenStarted[i]);
    }
    EXPECT_GT(next, kRecords * kRecord / 2);
  }
  EXPECT_EQ(directory.readFile("$$USER!.CTL"), fileOfRecords(kRecords));
}

// The new user file has room set aside for all of USER.CTL; a run that ends before it is
// written (a full disk) leaves it holding no more than it wrote, closed or not.
TEST_F(RecordFileTest, RoomSetAsideBeyondWhatWasWrittenIsGivenBack) {
  for (bool closed : {true, false}) {
    {
      RecordFile file(disk, "$$USER!.CTL", kRecord);
      ASSERT_EQ(file.createAnew(), 0);
      file.reserve(4000 * kRecord);
      for (std::size_t n = 0; n < 10; ++n) file.writeRecord(recordNumber(n));
      if (closed)
        file.close();
      else
        file.flushToDisk();
    }
    struct stat info {};
    ASSERT_EQ(::stat(directory.pathOf("$$USER!.CTL").c_str(), &info), 0);
    EXPECT_EQ(info.st_size, off_t(10 * kRecord));
    EXPECT_LE(info.st_blocks * 512, 4096) << "closed: " << closed;
  }
  EXPECT_EQ(directory.readFile("$$USER!.CTL"), fileOfRecords(10));
}

// A fault on one operation of one file, the steps that meet it, and the end they bring.
struct FaultCase {
  const char* what;
  // Not used for a short write, which is injected by a call of its own.
  FileOperation operation;
  int error;  // 0: a short write
  int exitCode;
  // The expected line also decides which of the two files gets the fault.
  const char* line;
};

// GoogleTest finds this overload by the argument's type and prints the case's name instead of its
// raw bytes.
void PrintTo(const FaultCase& fault, std::ostream* out) { *out << fault.what; }

// Adds the parameter to the common fixture, so these tests use the same directory and wrapper.
class RecordFileFaults : public RecordFileTest, public ::testing::WithParamInterface<FaultCase> {};

// Creates $$USER!.CTL as user.ctl's rewrite would: reads one record of USER.CTL, measures,
// writes two records, moves back, reads, flushes to the disk and closes both.
void rewriteSteps(DosFiles& files) {
  RecordFile source(files, "USER.CTL", kRecord);
  RecordFile target(files, "$$USER!.CTL", kRecord);
  ASSERT_EQ(source.openExisting(), 0);
  ASSERT_EQ(target.createAnew(), 0);
  Record record(kRecord);
  source.readRecord(record);
  // The result is not needed; the call is made so that the source is measured, which the size
  // fault relies on.
  source.atEnd();
  target.writeRecord(record);
  target.writeRecord(record);
  // Moving back pushes the two buffered records out and makes the target seek, so write and seek
  // faults show here, before the flush and the close.
  target.seekRecord(0);
  target.readRecord(record);
  target.flushToDisk();
  target.close();
  source.close();
}

TEST_P(RecordFileFaults, EndWithTheStandardIoErrorNamingOperationAndFile) {
  const FaultCase& fault = GetParam();
  directory.writeFile("user.ctl", fileOfRecords(2));
  // "USER.CTL" is not part of "$$USER!.CTL" because of the '!', so the search tells the two apart.
  // The names are given in other cases than the steps use, so faults must match in any case too.
  std::string file =
      std::string(fault.line).find("USER.CTL") != std::string::npos ? "user.CTL" : "$$user!.ctl";
  // A short write has no error number to inject: the layer reports success but fewer bytes.
  if (fault.error == 0)
    files.shortenWriteOn(file);
  else
    files.failOn(fault.operation, file, fault.error);
  EXPECT_EQ(programEndOf([&] { rewriteSteps(files); }),
            std::make_pair(fault.exitCode, std::string(fault.line)));
}

// ENOSPC, EDQUOT, EFBIG and a short write all become 101, the one code for a disk that cannot take
// more. Other errors keep their number, such as EIO as 5 and EBADF as 9. The last argument names
// the tests after the cases, so a case's name must be made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    EachOperation, RecordFileFaults,
    ::testing::Values(FaultCase{"ReadError", FileOperation::kRead, EIO, 5,
                                "Runtime error 5 at reading USER.CTL."},
                      FaultCase{"SizeError", FileOperation::kSize, EIO, 5,
                                "Runtime error 5 at measuring USER.CTL."},
                      FaultCase{"CloseError", FileOperation::kClose, EIO, 5,
                                "Runtime error 5 at closing USER.CTL."},
                      FaultCase{"DiskFull", FileOperation::kWrite, ENOSPC, 101,
                                "Runtime error 101 at writing $$USER!.CTL."},
                      FaultCase{"QuotaExceeded", FileOperation::kWrite, EDQUOT, 101,
                                "Runtime error 101 at writing $$USER!.CTL."},
                      FaultCase{"FileTooLarge", FileOperation::kWrite, EFBIG, 101,
                                "Runtime error 101 at writing $$USER!.CTL."},
                      FaultCase{"ShortWrite", FileOperation::kWrite, 0, 101,
                                "Runtime error 101 at writing $$USER!.CTL."},
                      FaultCase{"WriteError", FileOperation::kWrite, EIO, 5,
                                "Runtime error 5 at writing $$USER!.CTL."},
                      FaultCase{"SeekError", FileOperation::kSeek, EIO, 5,
                                "Runtime error 5 at moving in $$USER!.CTL."},
                      FaultCase{"SyncError", FileOperation::kSync, EIO, 5,
                                "Runtime error 5 at flushing $$USER!.CTL to disk."},
                      FaultCase{"TargetCloseError", FileOperation::kClose, EBADF, 9,
                                "Runtime error 9 at closing $$USER!.CTL."}),
    [](const auto& test) { return std::string(test.param.what); });

TEST_F(RecordFileTest, AFullDiskLeavesTheNewFileAsFarAsWrittenAndTheOldOneUntouched) {
  directory.writeFile("USER.CTL", fileOfRecords(3));
  files.failOn(FileOperation::kWrite, "$$USER!.CTL", ENOSPC);
  auto run = [&] {
    RecordFile source(files, "USER.CTL", kRecord);
    RecordFile target(files, "$$USER!.CTL", kRecord);
    ASSERT_EQ(source.openExisting(), 0);
    ASSERT_EQ(target.createAnew(), 0);
    Record record(kRecord);
    while (!source.atEnd()) {
      source.readRecord(record);
      target.writeRecord(record);
    }
    target.close();
  };
  EXPECT_EQ(programEndOf(run).first, 101);
  EXPECT_EQ(directory.readFile("USER.CTL"), fileOfRecords(3));
  // The failed write did nothing, and nothing is written on the way out.
  EXPECT_EQ(directory.readFile("$$USER!.CTL"), "");
  std::vector<std::string> lines = files.logLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "write $$USER!.CTL -> 28"), lines.end());
}

}  // namespace
}  // namespace talvo::testing
