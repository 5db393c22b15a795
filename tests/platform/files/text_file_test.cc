#include "platform/files/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>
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

using Lines = std::vector<std::string>;

class TextFileTest : public ::testing::Test {
 protected:
  // Declaration order matters: disk takes its path from directory and files wraps disk, so each is
  // built after the one it uses and destroyed before it.
  ScratchDirectory directory;
  PosixDosFiles disk{directory.path()};
  FaultInjectingFiles files{disk};

  // Every line of name as readLine gives them, up to the first nullopt.
  Lines linesOf(const std::string& name, std::size_t maxChars) {
    TextFileReader reader(files, name);
    EXPECT_EQ(reader.open(), 0);
    Lines lines;
    while (std::optional<std::string> line = reader.readLine(maxChars)) lines.push_back(*line);
    EXPECT_EQ(reader.readLine(maxChars), std::nullopt);  // and it stays at the end
    reader.close();
    return lines;
  }
  // Closes of any file through the file layer so far.
  int closeCalls() const {
    return int(std::count_if(files.log().begin(), files.log().end(), [](const FileEvent& event) {
      return event.operation == FileOperation::kClose;
    }));
  }
};

TEST_F(TextFileTest, LinesEndAtCrLfLfOrCrAndLongOnesAreCut) {
  struct Case {
    std::string content;
    std::size_t maxChars;
    Lines lines;
  };
  const std::string longLine(65535, 'x');  // its CR LF falls across the read-ahead's end
  // A last line needs no ending, and an ending at the very end starts no further empty line. What
  // exceeds maxChars is dropped, not carried over: "abcdef" cut at 3 is followed by "xy", not
  // "def". NUL and 0x1A are ordinary characters. In the last case the CR is the final byte of the
  // first 65536 and the "n" after it must survive, since only an LF may be swallowed there.
  const std::vector<Case> cases = {
      {"", 80, {}},
      {"B John Smith", 80, {"B John Smith"}},
      {"B John Smith\r\n", 80, {"B John Smith"}},
      {"one\r\ntwo\nthree\rfour", 80, {"one", "two", "three", "four"}},
      {"\r\n\n\r", 80, {"", "", ""}},
      {"\n\r\r\n", 80, {"", "", ""}},  // LF, CR, CR LF
      {"abcdef\r\nxy\r\n", 3, {"abc", "xy"}},
      {"abc\r\n", 3, {"abc"}},
      {std::string("a\0b\xff\x1a\r\nz", 8), 80, {std::string("a\0b\xff\x1a", 5), "z"}},
      {longLine + "\r\ny", 70000, {longLine, "y"}},
      {longLine + "\rn", 5, {"xxxxx", "n"}},
  };
  for (const Case& c : cases) {
    // Written in lower case and opened in upper case, so the cases also depend on the reader
    // finding a name whatever its spelling.
    directory.writeFile("gtuser.bbs", c.content);
    EXPECT_EQ(linesOf("GTUSER.BBS", c.maxChars), c.lines)
        << "content of " << c.content.size() << " bytes";
  }
}

TEST_F(TextFileTest, AMissingFileCannotBeOpened) {
  {
    TextFileReader reader(files, "GTUSER.BBS");
    EXPECT_EQ(reader.open(), ENOENT);
  }
  EXPECT_EQ(closeCalls(), 0) << "a file that never opened closes nothing at its end";
}

TEST_F(TextFileTest, AReadOnlyFileCanBeRead) {
  directory.writeFile("USER.OLX", "x\r\n");
  directory.makeReadOnly("USER.OLX");
  EXPECT_EQ(linesOf("user.olx", 80), Lines{"x"});
}

TEST_F(TextFileTest, AFailingReadEndsWithTheStandardIoError) {
  directory.writeFile("GTUSER.BBS", "B John Smith\r\n");
  // The open succeeds and the fault waits for the first read. The line names the file as the
  // reader was given it, not as it is spelled on disk, and EIO, 5, becomes the exit code.
  files.failOn(FileOperation::kRead, "gtuser.bbs", EIO);
  TextFileReader reader(files, "GTUSER.BBS");
  ASSERT_EQ(reader.open(), 0);
  EXPECT_EQ(programEndOf([&] { reader.readLine(80); }),
            std::make_pair(5, std::string("Runtime error 5 at reading GTUSER.BBS.")));
}

TEST_F(TextFileTest, TheWriterWritesBytesAsGivenWithCrLfAndNoEndOfFileByte) {
  TextFileWriter writer(files, "TALVO.RPT");
  ASSERT_EQ(writer.createAnew(), 0);
  writer.write("A");
  writer.writeLine("BC");
  writer.writeLine();
  writer.write(std::string("\0\xff\x1b[1m\n", 7));
  writer.close();
  EXPECT_FALSE(files.holdsOpen("TALVO.RPT"));
  EXPECT_EQ(directory.readFile("TALVO.RPT"), std::string("ABC\r\n\r\n\0\xff\x1b[1m\n", 14));
}

TEST_F(TextFileTest, TheWriterReplacesAnOldFileKeepingItsSpelling) {
  // Longer than the new content, so bytes left over from the old file would show in the
  // comparison.
  directory.writeFile("talvo.rpt", "an old report, longer than the new one\r\n");
  TextFileWriter writer(files, "TALVO.RPT");
  ASSERT_EQ(writer.createAnew(), 0);
  writer.writeLine("new");
  writer.close();
  EXPECT_EQ(directory.names(), Lines{"talvo.rpt"});
  EXPECT_EQ(directory.readFile("talvo.rpt"), "new\r\n");
}

TEST_F(TextFileTest, TheWriterCannotCreateOverAReadOnlyFile) {
  directory.writeFile("EXTALVO.RPT", "kept");
  directory.makeReadOnly("EXTALVO.RPT");
  {
    TextFileWriter writer(files, "extalvo.rpt");
    EXPECT_EQ(writer.createAnew(), EACCES);
  }
  EXPECT_EQ(closeCalls(), 0) << "a file that never opened closes nothing at its end";
  EXPECT_EQ(directory.readFile("EXTALVO.RPT"), "kept");
}

TEST_F(TextFileTest, ALargeReportIsWrittenInFewCalls) {
  TextFileWriter writer(files, "TALVO.RPT");
  ASSERT_EQ(writer.createAnew(), 0);
  std::string expected;
  for (int n = 0; n < 20000; ++n) {
    std::string line = "caller " + std::to_string(n);
    writer.writeLine(line);
    expected += line + "\r\n";
  }
  writer.close();
  EXPECT_EQ(directory.readFile("TALVO.RPT"), expected);
  // The 20000 lines come to 268890 bytes, so fewer than 20 writes means blocks of over 14000 bytes
  // on average instead of one call for each line.
  EXPECT_LT(files.count(FileOperation::kWrite, "TALVO.RPT"), 20);
}

// A report of many callers has room set aside on disk ahead of its writes; what it did not
// fill goes back at the close, and also when the program ends without one.
TEST_F(TextFileTest, ALargeReportKeepsNoRoomBeyondItsEnd) {
  const std::string line(98, 'x');
  constexpr int kLines = 60000;  // 6 MB: past the first block and into the room set aside
  for (bool closed : {true, false}) {
    {
      TextFileWriter writer(disk, "TALVO.RPT");
      ASSERT_EQ(writer.createAnew(), 0);
      for (int n = 0; n < kLines; ++n) writer.writeLine(line);
      if (closed) writer.close();
    }
    struct stat info {};
    ASSERT_EQ(::stat((directory.path() + "/TALVO.RPT").c_str(), &info), 0);
    if (closed) {
      EXPECT_EQ(info.st_size, kLines * 100);
    }
    EXPECT_LE(info.st_blocks * 512, info.st_size + 4096) << "closed: " << closed;
  }
  EXPECT_EQ(directory.readFile("TALVO.RPT").substr(0, 100), line + "\r\n");
}

// Lines of any length go out in blocks that end on the file's pages.
TEST_F(TextFileTest, BlocksOfALargeReportEndOnItsPages) {
  WritePlacementFiles placed(directory.path());
  TextFileWriter writer(placed, "TALVO.RPT");
  ASSERT_EQ(writer.createAnew(), 0);
  std::string expected;
  for (int n = 0; n < 40000; ++n) {
    // Up to 96 dots vary the line lengths, so that line ends do not fall into step with the pages
    // by chance.
    const std::string line = "caller " + std::to_string(n) + std::string(std::size_t(n % 97), '.');
    writer.writeBuilt([&](std::string& out) { out += line; });
    writer.writeLine();
    expected += line + "\r\n";
  }
  writer.close();
  EXPECT_TRUE(directory.readFile("TALVO.RPT") == expected);
  ASSERT_GT(placed.writes.size(), 2u);
  EXPECT_TRUE(blocksEndOnPages(placed.writes, 4096));
}

// A writer left open belongs to a run that is ending on a failure: what it still buffers
// is thrown away, never written after the failure.
TEST_F(TextFileTest, AWriterLeftOpenThrowsAwayWhatIsBuffered) {
  {
    TextFileWriter writer(files, "TALVO.bbs");
    ASSERT_EQ(writer.createAnew(), 0);
    writer.writeLine("|  line  |");
  }
  EXPECT_EQ(directory.readFile("TALVO.BBS"), "");
}

// Written under a temporary name, a file takes its own name whole or not at all.
TEST_F(TextFileTest, ATemporaryFileTakesItsNameOnlyWhenPublished) {
  directory.writeFile("talvo.rpt", "the old report\r\n");
  {
    TextFileWriter writer(files, "TALVO.RPT", "$$TALVO!.RPT");
    ASSERT_EQ(writer.createAnew(), 0);
    writer.writeLine("half of a new one");
  }
  EXPECT_EQ(directory.readFile("talvo.rpt"), "the old report\r\n") << "a failed run's";
  EXPECT_FALSE(directory.exists("$$TALVO!.RPT")) << "the temporary file is erased";

  TextFileWriter writer(files, "TALVO.RPT", "$$TALVO!.RPT");
  ASSERT_EQ(writer.createAnew(), 0);
  writer.writeLine("the new report");
  writer.publish();
  EXPECT_EQ(directory.readFile("talvo.rpt"), "the new report\r\n") << "in the old spelling";
  EXPECT_FALSE(directory.exists("$$TALVO!.RPT"));
  const std::vector<std::string> lines = files.logLines();
  const auto synced = std::find(lines.begin(), lines.end(), "sync $$TALVO!.RPT");
  const auto renamed = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("replace $$TALVO!.RPT", 0) == 0;
  });
  ASSERT_NE(synced, lines.end());
  EXPECT_LT(synced, renamed) << "flushed to the disk before it takes the name";
}

// A read-only file is not replaced: the create fails before anything is made, as it would
// on DOS, whoever runs the program.
TEST_F(TextFileTest, AReadOnlyFileIsNotReplaced) {
  directory.writeFile("TALVO.RPT", "kept\r\n");
  directory.makeReadOnly("TALVO.RPT");
  TextFileWriter writer(files, "TALVO.RPT", "$$TALVO!.RPT");
  EXPECT_EQ(writer.createAnew(), EACCES);
  EXPECT_FALSE(directory.exists("$$TALVO!.RPT"));
  EXPECT_EQ(directory.readFile("TALVO.RPT"), "kept\r\n");
}

// The new file has the old one's permission bits (the board reads its bulletin as before),
// never a set-id bit.
TEST_F(TextFileTest, ThePublishedFileKeepsThePermissionBitsButNoSetIdBit) {
  directory.writeFile("TALVO.bbs", "old\r\n");
  ASSERT_EQ(::chmod(directory.pathOf("TALVO.bbs").c_str(), 06640), 0);
  TextFileWriter writer(files, "TALVO.bbs", "$$TALVO!.BBS");
  ASSERT_EQ(writer.createAnew(), 0);
  writer.publish();
  struct stat info {};
  ASSERT_EQ(::stat(directory.pathOf("TALVO.bbs").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(TextFileTest, WriterFailuresEndWithTheStandardIoError) {
  struct Case {
    FileOperation operation;
    int error;  // 0: a short write
    std::pair<int, std::string> end;
  };
  // A full disk and a short write both give 101; another errno value is itself the number, as EIO
  // gives 5.
  const std::vector<Case> cases = {
      {FileOperation::kWrite, ENOSPC, {101, "Runtime error 101 at writing TALVO.RPT."}},
      {FileOperation::kWrite, 0, {101, "Runtime error 101 at writing TALVO.RPT."}},
      {FileOperation::kWrite, EIO, {5, "Runtime error 5 at writing TALVO.RPT."}},
      {FileOperation::kClose, EIO, {5, "Runtime error 5 at closing TALVO.RPT."}},
  };
  for (const Case& c : cases) {
    ScratchDirectory caseDirectory;
    PosixDosFiles caseDisk(caseDirectory.path());
    FaultInjectingFiles caseFiles(caseDisk);
    if (c.error == 0)
      caseFiles.shortenWriteOn("talvo.rpt");
    else
      caseFiles.failOn(c.operation, "talvo.rpt", c.error);
    TextFileWriter writer(caseFiles, "TALVO.RPT");
    ASSERT_EQ(writer.createAnew(), 0);
    // One short line stays in the writer until close(), so even the write faults first show there,
    // inside programEndOf. A writer that wrote sooner would end the program outside it.
    writer.writeLine("offender");
    EXPECT_EQ(programEndOf([&] { writer.close(); }), c.end) << c.end.second;
  }
}

}  // namespace
}  // namespace talvo::testing
