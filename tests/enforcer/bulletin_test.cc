/*
 * Checks the plain and the colour bulletin of a run, first byte for byte and then by what they
 * look like on a screen. One table of callers and settings feeds most of the tests: writeBulletins
 * takes a case through opening, one row per caller, finishing and publishing, and the tests read
 * the published files back from the test platform's directory. The byte tests compare them with
 * fixture files, while the geometry tests split them into lines and hold the two files against
 * each other. The field tests skip the files and call the formatting functions directly. Two
 * further tests make an open fail, to pin which file comes first and what is left behind.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "enforcer/run_outputs.h"
#include "enforcer/talvo_run.h"
#include "rules/bulletin_lines.h"
#include "tests/support/gt_files.h"
#include "tests/support/program_end_of.h"
#include "tests/support/rules_text.h"
#include "tests/support/test_platform.h"

namespace talvo {
namespace {

using testing::Caller;
using testing::FileOperation;
using testing::programEndOf;
using testing::recordOf;
using testing::TestPlatform;

// ---- Expected files ------------------------------------------------------------------------
// A fixture holds one line of the expected file per line, every byte outside printable ASCII
// written as \xHH and a backslash as \\; each line of the file ends with CR LF.

std::string decodeFixtureLine(const std::string& text) {
  // Expects well-formed escapes: whatever follows a single backslash is taken for the x, and the
  // two characters after that must be hex digits. For \xC9 with the backslash at i, substr(i + 2,
  // 2) is "C9", one byte 0xC9 is added, and i += 3 plus the loop's own step lands just past the 9.
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      bytes += text[i];
    } else if (text[i + 1] == '\\') {
      bytes += '\\';
      ++i;
    } else {
      bytes += char(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      i += 3;
    }
  }
  return bytes;
}

std::string expectedFile(const std::string& fixtureName) {
  std::ifstream in(std::string(TALVO_SOURCE_DIR) + "/tests/enforcer/bulletin_fixtures/" +
                   fixtureName);
  // This does not stop the test: a missing fixture yields an empty string, so the caller's
  // comparison normally fails as well, and the message here gives the reason.
  EXPECT_TRUE(in) << "no fixture " << fixtureName;
  std::string line, bytes;
  while (std::getline(in, line)) bytes += decodeFixtureLine(line) + "\r\n";
  return bytes;
}

// ---- Callers -------------------------------------------------------------------------------
// In the order of GT's record: name, level, kilobytes and files uploaded, kilobytes and files
// downloaded.

std::string bytes(const char* text, std::size_t size) { return std::string(text, size); }
// Keeps the zero bytes inside a literal, where a plain const char* conversion would stop at the
// first one. The 1 taken off is the literal's terminator, so "JOHN\0SMITH\0\0JR" gives 14 bytes.
// Pass only literals: for a pointer, sizeof would be the size of the pointer.
#define BYTES(literal) bytes(literal, sizeof(literal) - 1)

struct BulletinCase {
  // The stem of two fixture names: ".bbs.txt" is added for the plain file and ".cbs.txt" for the
  // colour one.
  const char* fixture;
  std::uint8_t offenderLevel;
  std::uint8_t ratioBasis;
  std::vector<Caller> callers;
};

// Add new cases at the end: other tests take entry 0 as the one with nobody listed and entry 1 as
// the one with several rows. Each case also goes through the geometry tests, so it needs both
// fixtures and must keep to the common line layout.
const std::vector<BulletinCase>& bulletinCases() {
  static const std::vector<BulletinCase> cases = {
      {"nobody_listed",
       'A',
       'F',
       {{"JOHN SMITH", 'M', 0, 3, 0, 4}, {"MARY JONES", 'B', 0, 1, 0, 90}, {"NO LEVEL", 0}}},
      {"several_callers",
       'A',
       'F',
       {{"JOHN SMITH", 'A', 1000, 12, 2000, 340},
        {"MARY JONES", 'M', 0, 1, 0, 2},
        {"PETER PAN", 'A', 10, 0, 20, 7},
        {"WENDY DARLING", 'Z', 0, 4, 0, 4},
        {"CAPTAIN HOOK", 'A', 30, 5, 40, 99}}},
      {"status_byte_set",
       'A',
       'F',
       {{.name = "SLEEPING USER", .level = 'A', .filesUp = 1, .filesDown = 2, .status = 1},
        {.name = "OTHER STATUS", .level = 'A', .filesUp = 3, .filesDown = 4, .status = 255}}},
      {"case_sensitive_level",
       'a',
       'F',
       {{"UPPER CASE A", 'A', 0, 1, 0, 1}, {"LOWER CASE A", 'a', 0, 2, 0, 2}}},
      {"names",
       'A',
       'F',
       {{"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", 'A', 0, 1, 0, 1},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 'A', 0, 2, 0, 2},
        {BYTES("JOHN\0SMITH\0\0JR"), 'A', 0, 3, 0, 3},
        {"", 'A', 0, 4, 0, 4},
        {"EVIL\x1b[2J\x1b[5mNAME", 'A', 0, 5, 0, 5},
        {"CR\rLF\nBEL\x07"
         "DEL\x7f"
         "TAB\tEND",
         'A', 0, 6, 0, 6},
        {"M\x81LLER \x8eRIK", 'A', 0, 7, 0, 7}}},
      {"kilobyte_counts",
       'A',
       'B',
       {{"ZERO", 'A', 0, 7, 0, 7},
        {"MINUS ONE", 'A', -1, 7, 65535, 7},
        {"LARGEST", 'A', 32767, 7, 1, 7},
        {"FIVE DIGITS NEGATIVE", 'A', -12345, 7, 10000, 7},
        {"SMALLEST", 'A', -32768, 7, 99, 7}}},
      {"file_counts_lower_f",
       'A',
       'f',
       {{"FILES ONE", 'A', 555, 0, 555, -1},
        {"FILES TWO", 'A', 555, 32767, 555, -12345},
        {"FILES THREE", 'A', 555, 12, 555, 3}}},
  };
  return cases;
}

// Writes both bulletins for the callers as a batch run would, in the order of the user file.
void writeBulletins(TalvoRun& run, const BulletinCase& c) {
  run.config.offenderLevel = c.offenderLevel;
  run.config.ratioBasis = c.ratioBasis;
  run.config.createBulletin = 1;
  openBulletin(run);
  for (const Caller& caller : c.callers) {
    // writeBulletinRow takes the caller from the run's working copy, so this is loaded afresh
    // before each call. Callers of every level are passed on; nothing is compared with
    // offenderLevel here.
    run.workingCopy = recordOf(caller);
    writeBulletinRow(run);
  }
  finishBulletin(run);
  // The bulletins are built under the names $$TALVO!.BBS and $$TALVO!.CBS, and the tests read the
  // final names, so both must be finished and published first.
  run.plainBulletin.publish();
  run.colourBulletin.publish();
}

TEST(Bulletin, BothFilesAreByteExact) {
  for (const BulletinCase& c : bulletinCases()) {
    SCOPED_TRACE(c.fixture);
    TestPlatform test;
    TalvoRun run(test.platform);
    writeBulletins(run, c);
    EXPECT_EQ(test.directory.readFile("TALVO.BBS"),
              expectedFile(std::string(c.fixture) + ".bbs.txt"));
    EXPECT_EQ(test.directory.readFile("TALVO.CBS"),
              expectedFile(std::string(c.fixture) + ".cbs.txt"));
  }
}

TEST(Bulletin, ExistingFilesAreOverwritten) {
  TestPlatform test;
  // Filler of one repeated letter: if the old file were written over without being replaced, its
  // leftover tail would break the comparison.
  test.directory.writeFile("TALVO.bbs", std::string(5000, 'x'));
  test.directory.writeFile("TALVO.cbs", std::string(5000, 'y'));
  TalvoRun run(test.platform);
  writeBulletins(run, bulletinCases()[0]);
  EXPECT_EQ(test.directory.readFile("TALVO.bbs"), expectedFile("nobody_listed.bbs.txt"));
  EXPECT_EQ(test.directory.readFile("TALVO.cbs"), expectedFile("nobody_listed.cbs.txt"));
}

TEST(Bulletin, PlainFileIsCreatedAndHeadedBeforeTheColourFile) {
  TestPlatform test;
  test.directory.writeFile("TALVO.bbs", "last week's\r\n");
  // Failing only the second open shows the order: the plain file must already exist when the
  // colour one is refused.
  test.files.failOn(FileOperation::kOpen, "$$TALVO!.CBS", EACCES);
  {
    TalvoRun run(test.platform);
    // The error line names the file the user knows, TALVO.cbs, although the open that failed was
    // for $$TALVO!.CBS.
    EXPECT_EQ(programEndOf([&] { openBulletin(run); }),
              std::make_pair(EACCES, ioErrorLine(EACCES, "creating TALVO.cbs")));
    EXPECT_TRUE(test.directory.exists("$$TALVO!.BBS"));
  }  // the run ends here: the old bulletin stays, the new one goes
  EXPECT_EQ(test.directory.readFile("TALVO.bbs"), "last week's\r\n");
  EXPECT_FALSE(test.directory.exists("$$TALVO!.BBS"));
}

TEST(Bulletin, FailureToCreateThePlainFileIsTheStandardIoError) {
  TestPlatform test;
  test.files.failOn(FileOperation::kOpen, "$$TALVO!.BBS", ENOSPC);
  TalvoRun run(test.platform);
  EXPECT_EQ(programEndOf([&] { openBulletin(run); }),
            std::make_pair(ENOSPC, ioErrorLine(ENOSPC, "creating TALVO.bbs")));
  EXPECT_FALSE(test.directory.exists("TALVO.CBS"));
}

// ---- Fields --------------------------------------------------------------------------------

TEST(BulletinFields, CountsAreRightJustifiedInFiveAndCutAfterFive) {
  // The field keeps the first five characters, the minus sign included, and drops digits from the
  // right: -12345 becomes "-1234" and 100000 becomes "10000". Shorter numbers are padded on the
  // left.
  struct {
    std::int32_t count;
    const char* field;
  } cases[] = {
      {0, "    0"},      {7, "    7"},      {-1, "   -1"},     {9999, " 9999"},
      {-9999, "-9999"},  {12345, "12345"},  {32767, "32767"},  {65535, "65535"},
      {-12345, "-1234"}, {-32768, "-3276"}, {100000, "10000"},
  };
  for (const auto& c : cases) EXPECT_EQ(bulletinCountField(c.count), c.field) << c.count;
}

FixedText<31> nameOf(const std::string& bytes) {
  FixedText<31> name{};
  // The min keeps the copy within the record's 31 bytes; a longer name loses its end.
  std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), 31), name.begin());
  return name;
}

TEST(BulletinFields, NameFieldShowsTwentySixBytesAndNoControlBytes) {
  // The expected field without its trailing spaces.
  struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"JOHN SMITH", " JOHN SMITH"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ12345", " ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {"", ""},
      {BYTES("A\0B\0\0C"), " A B  C"},
      {"\x1b[31m\r\n\x07\x7f\x01\x1f!", "  [31m      !"},
      {"\x80\xff\x8e ~", " \x80\xff\x8e ~"},  // code page 437 letters stay
      {"  LEADING SPACES KEPT", "   LEADING SPACES KEPT"},
  };
  for (const auto& c : cases) {
    // The field is 27 wide, one leading space and 26 bytes of name. An expected text must not be
    // longer than that, or the unsigned subtraction wraps round.
    std::string expected = c.shown + std::string(27 - c.shown.size(), ' ');
    EXPECT_EQ(bulletinNameField(nameOf(c.name)), expected);
  }
}

TEST(BulletinFields, BasisFOrLowerFListsFilesAnyOtherBasisKilobytes) {
  // Four different numbers, so that a mix-up of kilobytes with files or of uploads with downloads
  // shows at once: 33 and 44444 are the kilobytes, 11 and 22 the files.
  Caller caller{"X", 'A', 33, 11, 44444, 22};
  struct {
    std::uint8_t basis;
    const char* uploads;
    const char* downloads;
  } cases[] = {
      {'F', "   11", "   22"}, {'f', "   11", "   22"}, {'B', "   33", "44444"},
      {'b', "   33", "44444"}, {'K', "   33", "44444"}, {0, "   33", "44444"},
  };
  for (const auto& c : cases) {
    BulletinRowFields fields = bulletinRowFields(recordOf(caller), {.ratioBasis = c.basis});
    EXPECT_EQ(fields.uploads, c.uploads) << c.basis;
    EXPECT_EQ(fields.downloads, c.downloads) << c.basis;
  }
}

// ---- Geometry ------------------------------------------------------------------------------
// What a terminal shows of a colour line: the cells it writes, each cursor forward leaving
// its columns blank (shown as spaces). Fails on any byte or sequence the bulletin must not
// send to a caller's terminal.

std::string shownCells(const std::string& line) {
  std::string cells;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // Without the cast, box-drawing bytes from 0x80 up would be negative where char is signed, and
    // would count as control bytes below.
    unsigned char byte = static_cast<unsigned char>(line[i]);
    if (byte == 0x1b) {
      // Finds the letter that ends the sequence. In ESC [ 1 0 C the search starts at the 1 and
      // stops at the C, leaving "10" as the parameter and adding ten blank cells. A cursor forward
      // must carry its number, as stoul throws on an empty text.
      std::size_t end = line.find_first_not_of("0123456789;", i + 2);
      EXPECT_EQ(line[i + 1], '[');
      EXPECT_NE(end, std::string::npos);
      if (end == std::string::npos) break;
      if (line[end] == 'C') {
        cells += std::string(std::stoul(line.substr(i + 2, end - i - 2)), ' ');
      } else {
        EXPECT_EQ(line[end], 'm') << "unexpected sequence in " << line;
      }
      // Stands on the final letter, which the loop's own step then passes.
      i = end;
    } else {
      EXPECT_FALSE(byte < 0x20 || byte == 0x7f) << "control byte " << int(byte);
      cells += line[i];
    }
  }
  return cells;
}

std::vector<std::string> linesOf(const std::string& file) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Only CR LF ends a line, so a lone CR or LF stays in the text, where the control byte checks
  // catch it.
  for (std::size_t end; (end = file.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(file.substr(start, end - start));
  EXPECT_EQ(start, file.size()) << "bytes after the last line end";
  return lines;
}

struct WrittenBulletins {
  std::vector<std::string> plain, colour;
};

WrittenBulletins writtenBulletins(const BulletinCase& c) {
  TestPlatform test;
  TalvoRun run(test.platform);
  writeBulletins(run, c);
  return {linesOf(test.directory.readFile("TALVO.BBS")),
          linesOf(test.directory.readFile("TALVO.CBS"))};
}

TEST(BulletinGeometry, EveryPlainLineIs71CharactersFramedAtColumns11And71) {
  for (const BulletinCase& c : bulletinCases()) {
    SCOPED_TRACE(c.fixture);
    WrittenBulletins written = writtenBulletins(c);
    // Equal counts are what let the tests below use one index for both files.
    ASSERT_EQ(written.plain.size(), written.colour.size());
    for (const std::string& line : written.plain) {
      // Ten blanks, a bar, 59 characters of text and a bar make 71. It is an ASSERT because
      // line[70] is read next.
      ASSERT_EQ(line.size(), 71u) << line;
      EXPECT_EQ(line.substr(0, 11), "          |");
      EXPECT_EQ(line[70], '|');
      for (char ch : line) EXPECT_FALSE((unsigned char)ch < 0x20 || ch == 0x7f) << line;
    }
  }
}

TEST(BulletinGeometry, EveryColourLineAdvances70ColumnsWithStraightEdges) {
  for (const BulletinCase& c : bulletinCases()) {
    SCOPED_TRACE(c.fixture);
    for (const std::string& line : writtenBulletins(c).colour) {
      std::string cells = shownCells(line);
      // Nine blanks, an edge, 59 cells of text and an edge make 70, one less than in the plain
      // file because the left margin is one narrower.
      ASSERT_EQ(cells.size(), 70u) << line;
      EXPECT_EQ(cells.substr(0, 9), std::string(9, ' '));
      // Both edges are compared as a pair, so a left corner with the wrong right one fails. In
      // code page 437 the pairs are the top corners, the side walls, the tees of a separator and
      // the bottom corners.
      std::string edges = {cells[9], cells[69]};
      EXPECT_TRUE(edges == "\xC9\xBB" || edges == "\xBA\xBA" || edges == "\xCC\xB9" ||
                  edges == "\xD3\xBD")
          << line;
    }
  }
}

// Columns 29, 14 and 14 wide: the dividers of the separators, column heads, rows and footer
// stand in the same columns, in the plain file as in the colour one.
TEST(BulletinGeometry, ColumnDividersLineUpFromHeadsToFooter) {
  WrittenBulletins written = writtenBulletins(bulletinCases()[1]);
  const std::size_t footer = written.plain.size() - 1;
  for (std::size_t i = 7; i <= footer; ++i) {
    SCOPED_TRACE(i + 1);
    std::string cells = shownCells(written.colour[i]);
    // The left edge is cell 9, so the 29 wide column fills 10 to 38 and its divider is 39; 14 more
    // cells put the next divider at 54, and the last column ends at 68, just before the right
    // edge.
    std::string joints{cells[39], cells[54]};
    if (i == 7 || i == 9) {
      EXPECT_EQ(joints, "\xD1\xD1");
    } else if (i == footer) {
      EXPECT_EQ(joints, "\xC1\xC1");
    } else {
      EXPECT_EQ(joints, "\xB3\xB3");
    }
    if (i == 7 || i == 9) continue;  // plain separators are unbroken asterisks
    EXPECT_EQ(written.plain[i][40], '|');
    EXPECT_EQ(written.plain[i][55], '|');
  }
}

// The colour file shows the plain file's texts, one column further left.
TEST(BulletinGeometry, ColourTextsMatchThePlainTexts) {
  for (const BulletinCase& c : bulletinCases()) {
    SCOPED_TRACE(c.fixture);
    WrittenBulletins written = writtenBulletins(c);
    for (std::size_t i = 0; i < written.plain.size(); ++i) {
      // Leaves out the top line, both separators and the footer, which are drawn differently in
      // the two files.
      bool textLine = (i >= 1 && i <= 6) || i == 8 || (i >= 10 && i + 1 < written.plain.size());
      if (!textLine) continue;
      // The 59 cells between the edges start at 10 here and at 11 in the plain line. The colour
      // file's column divider is turned into a bar first, so that only the texts can differ.
      std::string inner = shownCells(written.colour[i]).substr(10, 59);
      for (char& ch : inner)
        if (ch == '\xB3') ch = '|';
      EXPECT_EQ(inner, written.plain[i].substr(11, 59)) << "line " << i + 1;
    }
  }
}

}  // namespace
}  // namespace talvo
