// --changes: the records whose bytes differ between two user files, field by field.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/users/users_fixture.h"
#include "users/record_changes.h"

namespace talvo::testing {
namespace {

using Lines = std::vector<std::string>;

// Each call builds a new list, so an edit for one side of a comparison cannot reach the other. The
// levels include both M and X, which lets a case change them in either direction.
std::vector<Caller> board() {
  return {{.name = "JOHN SMITH", .level = 'M', .filesDown = 12},
          {.name = "MARY JONES", .level = 'M', .filesUp = 2, .filesDown = 11},
          {.name = "ALICE WHITE", .level = 'X', .filesUp = 3, .filesDown = 12}};
}

// The exit code is 0 for equal files and 1 when records differ. An empty string in lines stands
// for the blank line between the listed changes and the summary.
struct ChangesCase {
  const char* what;
  std::vector<Caller> before, after;
  int exitCode;
  Lines lines;
};

void PrintTo(const ChangesCase& c, std::ostream* out) { *out << c.what; }

// The list is taken by value: edit changes this copy, which is then returned, and the caller's
// list stays as it was.
std::vector<Caller> edited(std::vector<Caller> callers, auto edit) {
  edit(callers);
  return callers;
}

// UsersTest is already a fixture, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class Changes : public UsersTest, public ::testing::WithParamInterface<ChangesCase> {};

// Without file names, --changes takes USER.OLX as the old side and USER.CTL as the new one, so
// swapping the two writes would turn every arrow round. Differences are a result, not an error,
// hence the empty error text even with exit code 1.
TEST_P(Changes, ListedFieldByField) {
  const ChangesCase& c = GetParam();
  writeUserFile(c.before, "USER.OLX");
  writeUserFile(c.after, "USER.CTL");
  EXPECT_EQ(run({"--changes"}), c.exitCode);
  EXPECT_EQ(outputLines(), c.lines);
  EXPECT_EQ(err.text, "");
}

// Records are paired by their position and numbered from 1. One that only the longer file has is
// reported as a whole, with the name of that file, and counts as one differing record in the
// summary.
INSTANTIATE_TEST_SUITE_P(
    Files, Changes,
    ::testing::Values(
        ChangesCase{
            "equal files", board(), board(), 0, {"USER.OLX and USER.CTL hold the same 3 records."}},
        ChangesCase{"levels changed",
                    board(),
                    edited(board(),
                           [](auto& c) {
                             // Index 0 is record 1 and index 2 is record 3. Record 2 is untouched
                             // and must not be listed.
                             c[0].level = 'X';
                             c[2].level = 'M';
                           }),
                    1,
                    {"record 1, JOHN SMITH: access level M -> X",
                     "record 3, ALICE WHITE: access level X -> M", "",
                     "2 records differ; USER.OLX holds 3, USER.CTL holds 3."}},
        ChangesCase{"a record added",
                    board(),
                    edited(board(), [](auto& c) { c.push_back({.name = "NEW CALLER"}); }),
                    1,
                    {"record 4, NEW CALLER: only in USER.CTL", "",
                     "1 record differs; USER.OLX holds 3, USER.CTL holds 4."}},
        ChangesCase{"a record gone",
                    board(),
                    edited(board(), [](auto& c) { c.pop_back(); }),
                    1,
                    {"record 3, ALICE WHITE: only in USER.OLX", "",
                     "1 record differs; USER.OLX holds 3, USER.CTL holds 2."}},
        ChangesCase{"several fields of one record, in the record's order",
                    board(),
                    edited(board(),
                           [](auto& c) {
                             // The edits are made in another order than the expected lines, which
                             // follow the record: name, level, kB, files. Every line is headed by
                             // the new name, even the one that reports the change of name.
                             c[1].name = "MARY SMITH";
                             c[1].filesDown = 40;
                             // The largest unsigned 16-bit number: read as signed it would be
                             // shown as -1.
                             c[1].kbDown = 65535;
                             // A level byte of zero is shown as the word none, not as a NUL
                             // character in the output.
                             c[1].level = 0;
                           }),
                    1,
                    {"record 2, MARY SMITH: name \"MARY JONES\" -> \"MARY SMITH\"",
                     "record 2, MARY SMITH: access level M -> none",
                     "record 2, MARY SMITH: kB downloaded 0 -> 65535",
                     "record 2, MARY SMITH: files downloaded 11 -> 40", "",
                     "1 record differs; USER.OLX holds 3, USER.CTL holds 3."}}));

TEST_F(UsersTest, ChangesOfTwoFilesNamed) {
  writeUserFile(board(), "A.CTL");
  writeUserFile(edited(board(), [](auto& c) { c[0].level = 'X'; }), "B.CTL");
  // The files were written in upper case and are named here in lower case, so they must be found
  // regardless of case. In JSON each differing record is one object on its own line, with no
  // summary after it.
  EXPECT_EQ(run({"--changes", "a.ctl", "b.ctl", "--format", "json"}), 1);
  EXPECT_EQ(outputLines(),
            (Lines{"{\"record\":1,\"name\":\"JOHN SMITH\",\"changes\":[{\"field\":\"access "
                   "level\",\"old\":\"M\",\"new\":\"X\"}]}"}));
  writeUserFile(edited(board(),
                       [](auto& c) {
                         c[0].level = 'X';
                         // The comma and the quotes in the name force CSV quoting: the field is
                         // enclosed in quotes and each inner quote is doubled. The added record
                         // has "only in" as its field, an empty old value and the file name as the
                         // new one.
                         c.push_back({.name = "SMITH, \"JR\""});
                       }),
                "B.CTL");
  EXPECT_EQ(run({"--format=csv", "--changes", "A.CTL", "B.CTL"}), 1);
  // The raw text is compared, not split lines, so that the CRLF line ends of the CSV are checked
  // too.
  EXPECT_EQ(out.text,
            "record,name,field,old,new\r\n"
            "1,JOHN SMITH,access level,M,X\r\n"
            "4,\"SMITH, \"\"JR\"\"\",only in,,B.CTL\r\n");
}

TEST_F(UsersTest, ChangesInJsonGiveNumbersAsNumbers) {
  writeUserFile(board(), "USER.OLX");
  // The count of files uploaded is signed, so -1 stays -1. It appears without quotes in the JSON,
  // unlike an access level, which is a string.
  writeUserFile(edited(board(), [](auto& c) { c[2].filesUp = -1; }), "USER.CTL");
  EXPECT_EQ(run({"--changes", "--format", "json"}), 1);
  EXPECT_EQ(out.text,
            "{\"record\":3,\"name\":\"ALICE WHITE\",\"changes\":[{\"field\":\"files "
            "uploaded\",\"old\":3,\"new\":-1}]}\n");
}

// Every byte of a record belongs to one field that --changes names: a change anywhere is
// shown, and shown once.
TEST(RecordChanges, EveryByteOfTheRecordIsInOneField) {
  UserRecordBytes bytes{};
  // Letters fill the record, so no text field ends early at a NUL. Flipping the lowest bit keeps
  // every byte above zero as well: 'A' (0x41) becomes 0x40, 'C' becomes 'B'.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t('A' + i % 26);
  const UserRecord before = decodeUserRecord(bytes);
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    UserRecordBytes changed = bytes;
    changed[at] ^= 0x01;
    std::vector<FieldChange> changes = changesBetween(before, decodeUserRecord(changed));
    // No change would mean a byte that belongs to no field, and two would mean fields that
    // overlap.
    ASSERT_EQ(changes.size(), 1u) << "byte " << at;
    EXPECT_NE(changes[0].before.text, changes[0].after.text) << "byte " << at;
  }
}

// GT's four bytes at 66 read as one unsigned little-endian number.
TEST(RecordChanges, Bytes66To69AreOneLittleEndianNumber) {
  UserRecord before = recordOf({.name = "JOHN"});
  before.gtValue66 = {0x25, 0x00, 0x00, 0x00};
  UserRecord after = before;
  // Lowest byte first, this is 0xFFFFFFFE, or 4294967294; a signed reading would give -2. The old
  // value 0x25 is 37, where the opposite byte order would give 620756992.
  after.gtValue66 = {0xFE, 0xFF, 0xFF, 0xFF};
  std::vector<FieldChange> changes = changesBetween(before, after);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].field, "GT's bytes 66-69");
  EXPECT_EQ(changes[0].before.text, "37");
  EXPECT_EQ(changes[0].after.text, "4294967294");
}

// Fields that read the same and differ only in their padding are shown in hexadecimal.
TEST(RecordChanges, PaddingThatDiffersIsShownByteByByte) {
  UserRecord before = recordOf({.name = "JOHN", .date = "21-DEC"});
  UserRecord after = before;
  after.userName[10] = ' ';       // after the name's first NUL: the name still reads "JOHN"
  after.lastLogonDate[8] = '\0';  // a space of the padding becomes a NUL
  std::vector<FieldChange> changes = changesBetween(before, after);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].field, "name");
  EXPECT_EQ(changes[0].after.kind, ValueKind::kBytes);
  // Each byte takes two digits and a space, so 33 characters cover eleven bytes and end with the
  // changed one, index 10, now 20. The rest of the field is left unchecked.
  EXPECT_EQ(changes[0].after.text.substr(0, 33), "4A 4F 48 4E 00 00 00 00 00 00 20 ");
  EXPECT_EQ(changes[1].field, "last logon date");
  EXPECT_EQ(changes[1].before.text, "32 31 2D 44 45 43 20 20 20");
  EXPECT_EQ(changes[1].after.text, "32 31 2D 44 45 43 20 20 00");
}

}  // namespace
}  // namespace talvo::testing

namespace talvo::testing {
namespace {

// Before talvo's first automatic run there is no USER.OLX: nothing has changed yet, which
// is said as such; a missing file named on the command line stays an error.
TEST_F(UsersTest, ChangesBeforeAnyAutomaticRunSaySo) {
  writeUserFile(board());
  EXPECT_EQ(run({"--changes"}), 0);
  EXPECT_EQ(out.text, "no automatic run yet (no USER.OLX here)\n");
  EXPECT_EQ(err.text, "");
  // In CSV the notice goes to the error output, so that the output itself stays a valid table with
  // just its header.
  EXPECT_EQ(run({"--changes", "--format", "csv"}), 0);
  EXPECT_EQ(out.text, "record,name,field,old,new\r\n");
  EXPECT_EQ(err.text, "talvo-users: no automatic run yet (no USER.OLX here)\n");
  // Exit code 2 sets a file that cannot be read apart from 1, which means that records differ.
  EXPECT_EQ(run({"--changes", "OLD.CTL", "USER.CTL"}), 2);
  EXPECT_EQ(err.text, "talvo-users: OLD.CTL: No such file or directory\n");
}

}  // namespace
}  // namespace talvo::testing
