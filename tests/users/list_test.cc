// The list of callers: the table, CSV and JSON, the filters, and a list without settings.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/users/json_reader.h"
#include "tests/users/users_fixture.h"

namespace talvo::testing {
namespace {

using Lines = std::vector<std::string>;

TEST_F(UsersTest, TableShowsEachVerdictWithTheLevelARunGives) {
  writeUserFile(callersOfEachVerdict());
  writeConfig();
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(outputLines(),
            (Lines{
                "# Name        Lv Last logon      Files u/d  kB up/down Ratio Verdict       Needs",
                "1 THE SYSOP   A                     80/200         0/0     - exempt",
                "2 BOB BROWN   M                       2/14         0/0     7 offender->X   1 file",
                "3 MARY JONES  M                       2/11         0/0     5 within",
                "4 ALICE WHITE X                       3/12         0/0     4 reinstated->M",
                "5 TOM GREEN   X                       1/14         0/0    14 held at X",
                "6 OLD CALLER  X                       0/30         0/0     - not checked",
                "",
                "6 records: 1 offenders, 1 reinstated, 1 held at X,",
                "1 exempt, 1 within the ratio, 1 not checked.",
                "The next run lowers the offenders to X and raises the reinstated to M.",
            }));
  EXPECT_EQ(err.text, "");
}

TEST_F(UsersTest, TableShowsTheLastLogonAndCodePage437NamesAsUtf8) {
  // In code page 437 the byte 0x90 is É and 0x82 is é. The name takes 9 columns but 11 bytes in
  // UTF-8, and the single space before the level shows that the width is counted in characters.
  writeUserFile({{.name = "REN\x90 L\x82VY", .level = 'M', .date = "21-DEC-26", .time = "18:42"}});
  writeConfig();
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(outputLines()[1], "1 RENÉ LéVY M  21-DEC-26 18:42       0/0         0/0     - within");
}

// Each offender's fewest uploads on the ratio basis to be within the ratio at the next run,
// also while the next run only reports him; the row of a caller who needs nothing ends at
// the verdict, as it did before there was the column.
TEST_F(UsersTest, OffendersAreShownWhatTheyNeedToUploadInEachFormat) {
  RatioConfig kilobytes = sampleConfig();  // 1000 kB free, ratio 1:1
  kilobytes.ratioBasis = 'B';
  kilobytes.freeAllowance = 1000;
  kilobytes.ratioFactor = 1;
  // With both switches off the verdict and the need must come out as before: the row still reads
  // offender->X, although the next run would leave the level alone.
  RatioConfig reportOnly = sampleConfig();
  reportOnly.autoDowngrade = reportOnly.autoUpgrade = 0;
  // The same need is written in three ways: with its unit in the table, bare in CSV, and in JSON
  // as a number, a string or null.
  struct Case {
    const char* what;
    RatioConfig config;
    Caller caller;
    std::string tableEnd;  // the table row from the ratio column on
    std::string csvNeeds;
    std::string jsonNeeds;
  };
  // Ratios are whole-number divisions. JOHN has 12 down: 12 / 2 = 6 is still too much and 12 / 3 =
  // 4 is within, so he needs 3 files. LIZ has 1200 kB down at 1:1: 1200 / 600 = 2 is too much,
  // 1200 / 601 = 1 is within, and 601 less the 100 she has is 501. KEN's 65535 would need 32768
  // up, one more than a signed 16-bit counter holds, as 65535 / 32767 is still 2.
  for (const Case& c : {
           Case{"files",
                sampleConfig(),
                {.name = "JOHN", .level = 'M', .filesDown = 12},
                "    - offender->X   3 files",
                "3",
                "3"},
           Case{"one file",
                sampleConfig(),
                {.name = "BOB", .level = 'M', .filesUp = 2, .filesDown = 14},
                "    7 offender->X   1 file",
                "1",
                "1"},
           Case{"reported, not lowered",
                reportOnly,
                {.name = "BOB", .level = 'M', .filesUp = 2, .filesDown = 14},
                "    7 offender->X   1 file",
                "1",
                "1"},
           Case{"kilobytes",
                kilobytes,
                {.name = "LIZ", .level = 'M', .kbUp = 100, .kbDown = 1200},
                "   12 offender->X   501 kB",
                "501",
                "501"},
           Case{"more than the counter holds",
                kilobytes,
                {.name = "KEN", .level = 'M', .kbDown = 65535},
                "    - offender->X   none possible",
                "none-possible",
                "\"none-possible\""},
           Case{"within",
                sampleConfig(),
                {.name = "MARY", .level = 'M', .filesUp = 2, .filesDown = 11},
                "    5 within",
                "",
                "null"},
           Case{"reinstated",
                sampleConfig(),
                {.name = "ALICE", .level = 'X', .filesUp = 3, .filesDown = 12},
                "    4 reinstated->M",
                "",
                "null"},
           Case{"held",
                sampleConfig(),
                {.name = "TOM", .level = 'X', .filesUp = 1, .filesDown = 14},
                "   14 held at X",
                "",
                "null"},
       }) {
    writeUserFile({c.caller});
    writeConfig(c.config);
    ASSERT_EQ(run({}), 0) << c.what;
    const std::string row = outputLines()[1];
    // The heading gives the place where the ratio column starts, so the case does not depend on
    // the width of the name column. This works on bytes because the names in these cases are plain
    // ASCII.
    EXPECT_EQ(row.substr(outputLines()[0].find("Ratio")), c.tableEnd) << c.what;
    ASSERT_EQ(run({"--format", "csv"}), 0) << c.what;
    // needs is the last column, so it is what follows the last comma. outputLines() gives the row
    // without its carriage return; otherwise an empty need would not compare equal to "".
    EXPECT_EQ(outputLines()[1].substr(outputLines()[1].rfind(',') + 1), c.csvNeeds) << c.what;
    ASSERT_EQ(run({"--format", "json"}), 0) << c.what;
    // The closing brace and line end belong to the text searched for, so that a need of 1 is not
    // found at the start of 12.
    EXPECT_NE(out.text.find(",\"needs\":" + c.jsonNeeds + "}\n"), std::string::npos)
        << c.what << ": " << out.text;
  }
}

// The summary line says what the settings make of the verdicts.
TEST_F(UsersTest, TableSaysWhetherTheNextRunChangesLevels) {
  struct Case {
    bool autoDowngrade, autoUpgrade;
    std::string line;
  };
  for (const Case& c : {
           Case{true, true,
                "The next run lowers the offenders to X and raises the reinstated to M."},
           Case{true, false,
                "The next run lowers the offenders to X; automatic upgrade is off, so the "
                "reinstated stay at X."},
           Case{false, false,
                "Automatic downgrade and upgrade are off: the next run changes no level."},
       }) {
    // Starts from the sample settings and changes the two switches alone, so the verdicts stay the
    // same in each case and only the closing line can differ.
    RatioConfig config = sampleConfig();
    config.autoDowngrade = c.autoDowngrade;
    config.autoUpgrade = c.autoUpgrade;
    writeUserFile(callersOfEachVerdict());
    writeConfig(config);
    EXPECT_EQ(run({}), 0);
    EXPECT_EQ(outputLines().back(), c.line);
  }
}

// No name is cut: the name column is as wide as the longest name shown, the table wider
// than any terminal if it must be, and every column after it still in line.
TEST_F(UsersTest, TheNameColumnIsAsWideAsTheLongestNameShown) {
  std::vector<Caller> callers = callersOfEachVerdict();
  callers[1].name = std::string(31, 'W');  // the longest name GT stores
  // 0xDB is the full block, one byte in the user file but three in UTF-8. A column measured in
  // bytes would come out 93 wide instead of 31.
  callers[3].name = std::string(31, '\xDB');
  // The widest figures for their columns, on the same row as the longest name, so that a number
  // that overflows would push the later columns out of line.
  callers[3].filesUp = -32768;
  callers[3].kbDown = 65535;
  writeUserFile(callers);
  writeConfig();
  ASSERT_EQ(run({}), 0);
  Lines lines = outputLines();
  // The number and a space take 2 columns, the name 31 and another space 1, so Lv starts at column
  // 34, counted from 0.
  EXPECT_EQ(lines[0].substr(0, 39), "# Name                            Lv La");
  EXPECT_EQ(lines[2].substr(0, 36), "2 " + std::string(31, 'W') + " M ");
  std::string blocks;
  for (int i = 0; i < 31; ++i) blocks += "\u2588";
  EXPECT_NE(lines[4].find("4 " + blocks + " X "), std::string::npos) << lines[4];
  // Every row's level where the heading's "Lv" is: after the name column's 34 columns.
  const std::string levels = "?AMMXXX";
  for (int row = 0; row <= 6; ++row) {
    std::string_view line = lines[row];
    // Drops the first 34 characters, not bytes. A UTF-8 continuation byte has the form 10xxxxxx,
    // so masking with 0xC0 gives 0x80 and it is not counted. The 34th character is a one-byte
    // space, so the loop does not stop in the middle of a glyph.
    for (std::size_t seen = 0; seen < 34; line.remove_prefix(1))
      if ((std::uint8_t(line.front()) & 0xC0) != 0x80) ++seen;
    if (row > 0) {
      EXPECT_EQ(line.substr(0, 2), (std::string{levels[std::size_t(row)], ' '})) << lines[row];
    }
  }
  // Only TOM GREEN shown: the column narrows to his name.
  ASSERT_EQ(run({"--name", "tom"}), 0);
  // TOM GREEN has 9 letters and spaces, so Lv moves to column 2 + 9 + 1 = 12.
  EXPECT_EQ(outputLines()[0].substr(0, 15), "# Name      Lv ");
  EXPECT_EQ(outputLines()[1].substr(0, 15), "5 TOM GREEN X  ");
}

// --name finds callers as GT compares names: letters in either case, a part of the name,
// '*' and '?' as wildcards.
TEST_F(UsersTest, NameFindsCallersByAPartOfTheirName) {
  writeUserFile(callersOfEachVerdict());
  writeConfig();
  struct Case {
    std::string pattern;
    std::vector<int> records;
  };
  // The letter o is in five of the six names and leaves out ALICE WHITE. The last pattern has two
  // spaces where the name has one: spaces are compared as they stand and not run together.
  const Case cases[] = {
      {"brown", {2}},     {"BROWN", {2}},     {"o", {1, 2, 3, 5, 6}},    {"m*s", {3}},
      {"t?m", {5}},       {"the sysop", {1}}, {"*", {1, 2, 3, 4, 5, 6}}, {"nobody", {}},
      {"bob  brown", {}},
  };
  for (const Case& c : cases) {
    // JSON prints no heading and no summary, so each line read below is a record.
    ASSERT_EQ(run({"--name", c.pattern, "--format", "json"}), 0) << err.text;
    std::vector<int> records;
    for (const std::string& line : outputLines())
      if (auto value = JsonReader::parse(line)) records.push_back(int((*value)["record"].number()));
    EXPECT_EQ(records, c.records) << c.pattern;
  }
  ASSERT_EQ(run({"--name=white", "--only", "reinstated"}), 0);
  EXPECT_EQ(outputLines()[1].substr(0, 13), "4 ALICE WHITE");
  EXPECT_EQ(outputLines()[3], "1 of 6 records shown.");
}

TEST_F(UsersTest, ColourMarksOffendersAndReinstatedOnlyWhenAsked) {
  writeUserFile(callersOfEachVerdict());
  writeConfig();
  ASSERT_EQ(run({}, {.colour = true}), 0);
  Lines lines = outputLines();
  // The colour code is 7 characters long and comes before the record number, so the whole row is
  // coloured and not just the verdict.
  EXPECT_EQ(lines[2].substr(0, 7), "\x1b[1;31m");  // the offender, red
  EXPECT_EQ(lines[4].substr(0, 7), "\x1b[1;32m");  // the reinstated caller, green
  // The reset ends the row, which keeps the colour from running into the next line.
  EXPECT_EQ(lines[2].substr(lines[2].size() - 4), "\x1b[0m");
  // The heading, and the exempt, within, held and not-checked rows, carry no colour even when it
  // is asked for.
  for (int other : {0, 1, 3, 5, 6}) EXPECT_EQ(lines[other].find('\x1b'), std::string::npos);
  ASSERT_EQ(run({}, {.colour = false}), 0);
  EXPECT_EQ(out.text.find('\x1b'), std::string::npos);
}

TEST_F(UsersTest, WithoutSettingsTheVerdictsAreLeftOutAndTheProgramSaysWhy) {
  writeUserFile(callersOfEachVerdict());
  // Settings that are missing where no option names or needs them are no error: the list is still
  // useful without verdicts, so the exit code is 0 and the reason goes to standard error.
  EXPECT_EQ(run({}), 0);
  // Everything from the ratio column on is gone, since those columns cannot be worked out without
  // settings. The summary likewise shrinks to the plain count.
  EXPECT_EQ(outputLines()[0], "# Name        Lv Last logon      Files u/d  kB up/down");
  EXPECT_EQ(outputLines()[2], "2 BOB BROWN   M                       2/14         0/0");
  EXPECT_EQ(outputLines().back(), "6 records.");
  EXPECT_EQ(err.text,
            "talvo-users: TALVO.CFG: No such file or directory: the verdicts are left out "
            "(talvo-install writes the settings)\n");
  EXPECT_EQ(run({"--format", "json"}), 0);
  EXPECT_EQ(out.text.find("verdict"), std::string::npos);
}

TEST_F(UsersTest, SettingsThatCannotBeUsedAreAnError) {
  writeUserFile(callersOfEachVerdict());
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string message;
  };
  // One byte short of the 14 that the settings take, the closest a file can come to being long
  // enough.
  directory.writeFile("SHORT.CFG", configFileOf(sampleConfig()).substr(0, 13));
  // TALVO.CFG is missing in the last case just as in the test above, but --only cannot choose
  // records without verdicts, so here it is an error instead of a warning.
  for (const Case& c : {
           Case{"named and missing",
                {"--config", "OTHER.CFG"},
                "talvo-users: OTHER.CFG: No such file or directory\n"},
           Case{"cut short",
                {"--config", "SHORT.CFG"},
                "talvo-users: SHORT.CFG: only 13 bytes, shorter than the 14 bytes of the "
                "settings\n"},
           Case{"a filter needs them",
                {"--only", "offenders"},
                "talvo-users: TALVO.CFG: No such file or directory; --only needs the settings "
                "to judge by\n"},
       }) {
    EXPECT_EQ(run(c.args), 2) << c.what;
    // An error must leave standard output empty, so that a program reading it does not take half a
    // list for a whole one.
    EXPECT_EQ(out.text, "") << c.what;
    EXPECT_EQ(err.text, c.message) << c.what;
  }
}

TEST_F(UsersTest, SettingsAreFoundBesideTheUserFileNamed) {
  std::filesystem::create_directories(directory.pathOf("gt"));
  // On disk the names are USER.CTL and talvo.cfg, while the command line says user.ctl and the
  // default is TALVO.CFG: both must be found whatever the case of their letters, and the settings
  // in gt rather than in the directory the program runs in.
  writeUserFile(callersOfEachVerdict(), "gt/USER.CTL");
  directory.writeFile("gt/talvo.cfg", configFileOf(sampleConfig()));
  EXPECT_EQ(run({"--file", "gt/user.ctl", "--only", "offenders", "--format", "csv"}), 0);
  // The two empty fields after the status 0 are the date and time of the last logon, which this
  // caller has none of.
  EXPECT_EQ(outputLines()[1], "2,BOB BROWN,M,0,,,2,14,0,0,7,offender,X,true,1");
}

struct CsvNameCase {
  const char* what;
  std::string name;  // as GT stores it, in code page 437
  std::string field;
};

// Joins the users fixture with a parameter, so that gtest runs each name as a test of its own with
// its own fixture object.
class CsvNames : public UsersTest, public ::testing::WithParamInterface<CsvNameCase> {};

TEST_P(CsvNames, QuotedAsRfc4180Says) {
  writeUserFile({{.name = GetParam().name, .level = 'M', .filesUp = 1, .filesDown = 3}});
  writeConfig();
  ASSERT_EQ(run({"--format", "csv"}), 0);
  // Compares the whole output and not its lines, because the carriage return and line feed that
  // RFC 4180 asks for are part of what is tested. With 1 file up and 3 down the caller is within
  // and the ratio is left empty.
  EXPECT_EQ(out.text,
            "record,name,level,status,last_logon_date,last_logon_time,files_up,files_down,kb_up,"
            "kb_down,ratio,verdict,new_level,changed_by_next_run,needs\r\n"
            "1," +
                GetParam().field + ",M,0,,,1,3,0,0,,within,,false,\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Names, CsvNames,
    ::testing::Values(CsvNameCase{"plain", "MARY JONES", "MARY JONES"},
                      CsvNameCase{"a comma", "SMITH, JOHN", "\"SMITH, JOHN\""},
                      CsvNameCase{"quotes", "BOB \"THE\" BUILDER", "\"BOB \"\"THE\"\" BUILDER\""},
                      CsvNameCase{"a comma and a quote", "\"A,B", "\"\"\"A,B\""},
                      CsvNameCase{"code page 437", "REN\x90", "REN\u00C9"},
                      CsvNameCase{"line ends as their glyphs", "A\x0D\x0A", "A\u266A\u25D9"},
                      // A name cannot send the terminal an escape sequence.
                      CsvNameCase{"escape as its glyph", "\x1B[2J", "\u2190[2J"}));

TEST_F(UsersTest, JsonGivesOneObjectPerRecordWithNumbersAsNumbers) {
  // The first record has a value in nearly every field: 12 down / 3 up = 4 brings a caller at X
  // back to M, and 65535 shows that kb_down is read as unsigned. The second has no logon and no
  // uploads, to show which fields then turn into empty strings and which into null.
  writeUserFile({{.name = "A \"Q\" \\ B",
                  .level = 'X',
                  .kbUp = 10,
                  .filesUp = 3,
                  .kbDown = 65535,
                  .filesDown = 12,
                  .date = "21-DEC-26",
                  .time = "18:42"},
                 {.name = "SUE", .level = 'M', .filesDown = 5}});
  writeConfig();
  ASSERT_EQ(run({"--format", "json"}), 0);
  EXPECT_EQ(outputLines(),
            (Lines{"{\"record\":1,\"name\":\"A \\\"Q\\\" \\\\ B\",\"level\":\"X\",\"status\":0,"
                   "\"last_logon_date\":\"21-DEC-26\",\"last_logon_time\":\"18:42\","
                   "\"files_up\":3,\"files_down\":12,\"kb_up\":10,\"kb_down\":65535,\"ratio\":4,"
                   "\"verdict\":\"reinstated\",\"new_level\":\"M\",\"changed_by_next_run\":true,"
                   "\"needs\":null}",
                   "{\"record\":2,\"name\":\"SUE\",\"level\":\"M\",\"status\":0,"
                   "\"last_logon_date\":\"\",\"last_logon_time\":\"\",\"files_up\":0,"
                   "\"files_down\":5,\"kb_up\":0,\"kb_down\":0,\"ratio\":null,"
                   "\"verdict\":\"within\",\"new_level\":null,\"changed_by_next_run\":false,"
                   "\"needs\":null}"}));
}

// Whatever bytes a name holds, each line is JSON that gives the name back as UTF-8.
TEST_F(UsersTest, JsonLinesParseAndGiveNamesBackAsUtf8) {
  // Each pair is a name as stored and as shown. Bytes that would be control characters have glyphs
  // in code page 437, such as 0x07 for the bullet and 0x7F for the little house, and 0xFF is the
  // no-break space.
  const std::vector<std::pair<std::string, std::string>> names = {
      {"A \"Q\" \\ B", "A \"Q\" \\ B"},       {"SMITH, JOHN", "SMITH, JOHN"},
      {"REN\x90 L\x82VY", "RENÉ LéVY"},       {"\x1B[2J\x07\x7F", "\u2190[2J\u2022\u2302"},
      {"\xB0\xDB\xFF", "\u2591\u2588\u00A0"},
  };
  std::vector<Caller> callers;
  for (const auto& [stored, shown] : names) callers.push_back({.name = stored, .level = 'M'});
  writeUserFile(callers);
  writeConfig();
  ASSERT_EQ(run({"--format", "json"}), 0);
  Lines lines = outputLines();
  // A name that broke its line in two would change this count, and lines[i] below would no longer
  // belong to names[i].
  ASSERT_EQ(lines.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::optional<JsonValue> record = JsonReader::parse(lines[i]);
    ASSERT_TRUE(record.has_value()) << lines[i];
    EXPECT_EQ((*record)["name"].text(), names[i].second);
    // Records are numbered from 1, in the order in which they stand in the user file.
    EXPECT_EQ((*record)["record"].number(), double(i + 1));
  }
}

struct OnlyCase {
  const char* what;
  std::string only;
  // Kept as text because they are compared with a piece of a CSV row and not with a parsed number.
  Lines records;  // the first column of the CSV rows
};

class OnlyFilter : public UsersTest, public ::testing::WithParamInterface<OnlyCase> {};

TEST_P(OnlyFilter, ListsTheChosenRecords) {
  writeUserFile(callersOfEachVerdict());
  writeConfig();
  ASSERT_EQ(run({"--only", GetParam().only, "--format", "csv"}), 0);
  Lines records;
  // The record number is the first column and is never quoted, so the text up to the first comma
  // is the whole field.
  for (const std::string& line : outputLines()) records.push_back(line.substr(0, line.find(',')));
  records.erase(records.begin());  // the header
  EXPECT_EQ(records, GetParam().records);
}

// changed is the offenders and the reinstated together, as the sample settings move both. Record 5
// is held at X: he has an excessive ratio, but his level stays as it is.
INSTANTIATE_TEST_SUITE_P(Filters, OnlyFilter,
                         ::testing::Values(OnlyCase{"offenders", "offenders", {"2"}},
                                           OnlyCase{"reinstated", "reinstated", {"4"}},
                                           OnlyCase{"exempt", "exempt", {"1"}},
                                           OnlyCase{"changed", "changed", {"2", "4"}}));

TEST_F(UsersTest, AFilteredTableCountsWhatItShows) {
  writeUserFile(callersOfEachVerdict());
  writeConfig();
  ASSERT_EQ(run({"--only", "offenders"}), 0);
  // The row is followed by an empty line, then by what is shown, then by the summary, which still
  // counts the whole file and not the filtered rows.
  EXPECT_EQ(outputLines()[3], "1 of 6 records shown.");
  EXPECT_EQ(outputLines()[4], "6 records: 1 offenders, 1 reinstated, 1 held at X,");
}

TEST_F(UsersTest, AnEmptyUserFileListsNothing) {
  // A file of no bytes holds no records, which is not an error. JSON Lines has no heading, so the
  // output is empty as well.
  directory.writeFile("USER.CTL", "");
  writeConfig();
  EXPECT_EQ(run({"--format", "json"}), 0);
  EXPECT_EQ(out.text, "");
  EXPECT_EQ(err.text, "");
}

// A line is put together in room set aside for the longest one: every text at its longest
// in UTF-8 (three bytes for each glyph of a block) or with its quote escaped, every number
// at its widest, comes out whole in each format.
TEST_F(UsersTest, TheLongestLineComesOutWholeInEachFormat) {
  auto times = [](std::string_view text, int count) {
    std::string repeated;
    for (int i = 0; i < count; ++i) repeated += text;
    return repeated;
  };
  const std::string block = "\u2588";  // the glyph of the byte 0xDB
  // The name is 30 blocks and a quote, 31 characters in all and 91 bytes in UTF-8, before the
  // quote is escaped. The date and time fill their 9 and 5 characters, the level is a byte whose
  // glyph also takes three bytes, and the numbers are as wide as their fields allow.
  writeUserFile({{.name = times("\xDB", 30) + "\"",
                  .level = 0x7F,
                  .kbUp = -32768,
                  .filesUp = -32768,
                  .kbDown = 65535,
                  .filesDown = -32768,
                  .date = times("\xDB", 9),
                  .time = times("\xDB", 5),
                  .status = 255}});
  writeConfig();
  ASSERT_EQ(run({}), 0);
  EXPECT_EQ(outputLines()[1], "1 " + times(block, 30) + "\" \u2302  " + times(block, 9) + " " +
                                  times(block, 5) +
                                  " -32768/-32768 -32768/65535     - not checked");
  ASSERT_EQ(run({"--format", "csv"}), 0);
  // CSV wraps the name because of its quote and doubles that quote, which makes three quotes in a
  // row at the end of the field.
  EXPECT_EQ(outputLines()[1], "1,\"" + times(block, 30) + "\"\"\",\u2302,255," + times(block, 9) +
                                  "," + times(block, 5) +
                                  ",-32768,-32768,-32768,65535,,not-checked,,false,");
  ASSERT_EQ(run({"--format", "json"}), 0);
  EXPECT_EQ(outputLines()[0], "{\"record\":1,\"name\":\"" + times(block, 30) +
                                  "\\\"\",\"level\":\"\u2302\",\"status\":255,"
                                  "\"last_logon_date\":\"" +
                                  times(block, 9) + "\",\"last_logon_time\":\"" + times(block, 5) +
                                  "\",\"files_up\":-32768,\"files_down\":-32768,"
                                  "\"kb_up\":-32768,\"kb_down\":65535,\"ratio\":null,"
                                  "\"verdict\":\"not-checked\",\"new_level\":null,"
                                  "\"changed_by_next_run\":false,\"needs\":null}");
}

}  // namespace
}  // namespace talvo::testing
