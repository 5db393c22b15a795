// GT's drop file as quick mode reads it, on any bytes: the first line as the text reader gives
// it, its words joined again give the line back, and the caller's name and level are what the
// words say.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/posix_dos_files.h"
#include "platform/files/text_file.h"
#include "rules/caller_line.h"
#include "tests/fuzz/fuzz_targets.h"
#include "tests/support/files/scratch_directory.h"

namespace talvo::fuzz {

namespace {

// One directory for the whole fuzzing session: every input writes the drop file anew.
testing::ScratchDirectory& scratch() {
  static testing::ScratchDirectory directory;
  return directory;
}

// The first line of the file as quick mode reads it, nullopt for an empty file.
std::optional<std::string> firstLine(std::string_view content) {
  scratch().writeFile("GTUSER.BBS", content);
  PosixDosFiles files(scratch().path());
  TextFileReader reader(files, "GTUSER.BBS");
  require(reader.open() == 0, "the drop file opens");
  std::optional<std::string> line = reader.readLine(kCallerLineMax);
  reader.close();
  return line;
}

void checkFirstLine(std::string_view content, const std::optional<std::string>& line) {
  if (content.empty()) {
    require(!line, "an empty drop file has no line");
    return;
  }
  require(line.has_value(), "a drop file with bytes has a first line");
  std::string_view expected = content.substr(0, content.find_first_of("\r\n"));
  require(*line == expected.substr(0, kCallerLineMax), "the line up to its end, cut at 255");
}

// The words joined by single spaces: the line itself up to a 40th space, where words end.
void checkWords(std::string_view line, const CallerWords& words) {
  std::size_t spaces = 0, cut = line.size();
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ' ' && ++spaces == kCallerWordCount) {
      cut = i;
      break;
    }
  }
  std::string joined = words[0];
  const std::size_t used =
      std::min<std::size_t>(std::count(line.begin(), line.end(), ' '), kCallerWordCount - 1);
  for (std::size_t i = 1; i <= used; ++i) joined += " " + words[i];
  require(joined == line.substr(0, cut), "the words joined give the line back");
  for (std::size_t i = used + 1; i < kCallerWordCount; ++i) {
    require(words[i].empty(), "no word after the line's last");
  }
  for (const auto& word : words) {
    require(word.find(' ') == std::string::npos, "no word holds a space");
  }
}

void checkName(const CallerWords& words) {
  const CallerName name = callerNameFrom(words);
  std::string expected = (words[1] + " " + words[2]).substr(0, name.size());
  expected.resize(name.size(), '\0');
  require(std::string_view(name.data(), name.size()) == expected,
          "the name is words 2 and 3, cut to 31 and padded with NUL bytes");
}

// Texts compared byte by byte as unsigned, a beginning smaller than the whole.
void checkLevel(std::string_view level, std::uint8_t offenderLevel) {
  const std::basic_string_view<unsigned char> caller(
      reinterpret_cast<const unsigned char*>(level.data()), level.size());
  const std::basic_string<unsigned char> offender(1, offenderLevel);
  require(callerLevelAboveOffender(level, offenderLevel) == (caller.compare(offender) > 0),
          "a level is above the offender level as texts compare");
}

void checkDropFilePath(std::string_view gtPath) {
  const std::string path = dropFilePath(std::string(gtPath));
  require(path.size() == gtPath.size() + 11 && path.ends_with("/GTUSER.BBS"),
          "the drop file lies in GTPATH");
  require(path.find('\\') == std::string::npos, "no backslash is left");
}

}  // namespace

void fuzzCallerLine(Input input) {
  if (input.empty()) return;
  const std::uint8_t offenderLevel = input[0];
  const std::string_view content(reinterpret_cast<const char*>(input.data()) + 1, input.size() - 1);
  const std::optional<std::string> line = firstLine(content);
  checkFirstLine(content, line);
  const std::string callerLine = line.value_or("");
  const CallerWords words = splitCallerWords(callerLine);
  checkWords(callerLine, words);
  checkName(words);
  checkLevel(words[0], offenderLevel);
  checkDropFilePath(callerLine);
}

}  // namespace talvo::fuzz
