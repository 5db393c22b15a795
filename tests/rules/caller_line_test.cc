/*
 * Checks how a caller is read from one line of text. splitCallerWords cuts the line at spaces,
 * callerNameFrom builds a fixed-size name from the second and third words, and
 * callerLevelAboveOffender compares a level, the first word of such a line, with a configured one.
 * Apart from these, dropFilePath joins a directory and GTUSER.BBS.
 */
#include "rules/caller_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace talvo {
namespace {

// Takes the full size, so that the NUL padding is compared too.
std::string nameText(const CallerName& name) { return std::string(name.data(), name.size()); }

// The text may have at most 31 characters: for a longer one the unsigned difference would wrap
// round.
std::string padded(std::string text) { return text + std::string(31 - text.size(), '\0'); }

TEST(DropFilePath, JoinsGtPathAndTheNameAsTheyStandWithSlashes) {
  struct Case {
    std::optional<std::string> gtPath;
    std::string path;
  };
  // One slash is added whatever the path ends in, and an unset path gives the same as an empty
  // one.
  const Case cases[] =
      {
          {"/srv/gt", "/srv/gt/GTUSER.BBS"},
          {"D:\\BBS\\", "D:/BBS//GTUSER.BBS"},  // the trailing backslash doubles the separator
          {"D:\\BBS", "D:/BBS/GTUSER.BBS"},     // the drive is a directory name
          {"/srv/gt/", "/srv/gt//GTUSER.BBS"},
          {std::nullopt, "/GTUSER.BBS"},
          {"", "/GTUSER.BBS"},
      };
  for (const Case& c : cases) {
    EXPECT_EQ(dropFilePath(c.gtPath), c.path) << c.gtPath.value_or("(unset)");
  }
}

TEST(CallerWords, EverySpaceStartsTheNextWord) {
  struct Case {
    std::string line;
    std::string level, word2, word3, word4;
  };
  // Two spaces in a row enclose an empty word: after JOHN the third word is empty and SMITH
  // becomes the fourth.
  const Case cases[] = {
      {"B JOHN SMITH", "B", "JOHN", "SMITH", ""},
      {"B JOHN  SMITH", "B", "JOHN", "", "SMITH"},
      {" JOHN SMITH", "", "JOHN", "SMITH", ""},
      {"B JOHN SMITH JR", "B", "JOHN", "SMITH", "JR"},
      {"B\tJOHN SMITH", "B\tJOHN", "SMITH", "", ""},  // a tab is an ordinary character
      {"B JOHN SMITH   ", "B", "JOHN", "SMITH", ""},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    CallerWords words = splitCallerWords(c.line);
    EXPECT_EQ(words[0], c.level) << c.line;
    EXPECT_EQ(words[1], c.word2) << c.line;
    EXPECT_EQ(words[2], c.word3) << c.line;
    EXPECT_EQ(words[3], c.word4) << c.line;
  }
}

TEST(CallerWords, WordsPastTheFortiethAreDroppedAndTheFirstThreeKept) {
  std::string line = "K JOHN SMITH";
  // Counts on from the three words above, so W40 is the fortieth word, at index 39, and W41 to W60
  // are past the limit.
  for (int i = 4; i <= 60; ++i) line += " W" + std::to_string(i);
  CallerWords words = splitCallerWords(line);
  EXPECT_EQ(words[0], "K");
  EXPECT_EQ(words[1], "JOHN");
  EXPECT_EQ(words[2], "SMITH");
  EXPECT_EQ(words[39], "W40");
  EXPECT_EQ(nameText(callerNameFrom(words)), padded("JOHN SMITH"));
}

TEST(CallerName, WordTwoASpaceAndWordThreePaddedWithNulBytes) {
  struct Case {
    std::string line;
    std::string name;
  };
  // In the last row 20 letters, the space and 10 more letters fill all 31 bytes, leaving no NUL at
  // the end.
  const Case cases[] = {
      {"B JOHN SMITH", padded("JOHN SMITH")},
      {"B JOHN  SMITH", padded("JOHN ")},  // word 3 is empty, the space stays
      {" JOHN SMITH", padded("JOHN SMITH")},
      {"B JOHN", padded("JOHN ")},
      {"B JOHN SMITH JR", padded("JOHN SMITH")},
      {"", padded(" ")},
      {"B " + std::string(20, 'A') + " " + std::string(20, 'B'),
       std::string(20, 'A') + " " + std::string(10, 'B')},  // cut at 31 characters
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nameText(callerNameFrom(splitCallerWords(c.line))), c.name) << c.line;
  }
}

TEST(CallerLevelFilter, ComparesTheLevelAsTextWithTheOneLetterOffenderLevel) {
  struct Case {
    std::string callerLevel;
    std::uint8_t offenderLevel;
    bool above;
  };
  // A longer text is above its own beginning, as KK is above K. As a signed char 0xC8 would be
  // negative and come out below K.
  const Case cases[] = {
      {"J", 'K', false},   {"K", 'K', false}, {"L", 'K', true}, {"KK", 'K', true},
      {"JZ", 'K', false},  {"", 'K', false},  {"k", 'K', true},  // case sensitive
      {"\xC8", 'K', true},                                       // bytes compare unsigned
      {"K", 0xC8, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(callerLevelAboveOffender(c.callerLevel, c.offenderLevel), c.above)
        << "'" << c.callerLevel << "' against " << int(c.offenderLevel);
  }
}

}  // namespace
}  // namespace talvo
