// A whole run of talvo, in-process over the test platform, on a GT directory made from the
// input: whatever the files hold, a run that reports success left exactly what the rules say
// (the new USER.CTL, the old one as USER.OLX, one record changed in quick mode), and a run
// that fails left USER.CTL and USER.OLX as they were and said so on the console.
//
// Input: a flags byte (kFlag... below), TALVO.CFG's 14 bytes (a shorter input gives a
// shorter file), the drop file's length n in one byte, n bytes of GTUSER.BBS, then USER.CTL.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "enforcer/batch_sweep.h"
#include "rules/bulletin_lines.h"
#include "rules/caller_line.h"
#include "rules/ratio_config.h"
#include "rules/ratio_rules.h"
#include "rules/report_entries.h"
#include "rules/user_record.h"
#include "tests/fuzz/fuzz_targets.h"
#include "tests/support/test_platform.h"

namespace talvo::fuzz {

namespace {

enum Flag : std::uint8_t {
  kQuickMode = 1,          // "talvo Q"
  kOtherParameter = 2,     // "talvo X", when not in quick mode
  kBackupBefore = 4,       // a USER.OLX from an earlier run
  kStaleNewFile = 8,       // a $$USER!.CTL left behind
  kNoConfig = 16,          // no TALVO.CFG
  kNoUserFile = 32,        // no USER.CTL
  kReadOnlyUserFile = 64,  // USER.CTL with the read-only attribute
  kNoDropFile = 128,       // no GTUSER.BBS
};

// The directory as the input makes it, before the run.
struct GtDirectory {
  std::uint8_t flags = 0;
  std::string config;
  std::string dropFile;
  std::optional<std::string> userFile;
  std::optional<std::string> backup;
};

class Cursor {
 public:
  explicit Cursor(Input input) : input_(input) {}
  std::string take(std::size_t count) {
    count = std::min(count, input_.size());
    std::string bytes(reinterpret_cast<const char*>(input_.data()), count);
    input_ = input_.subspan(count);
    return bytes;
  }
  std::string rest() { return take(input_.size()); }

 private:
  Input input_;
};

GtDirectory directoryOf(Input input) {
  Cursor cursor(input);
  GtDirectory d;
  std::string flags = cursor.take(1);
  d.flags = flags.empty() ? 0 : std::uint8_t(flags[0]);
  d.config = cursor.take(kRatioConfigSize);
  std::string length = cursor.take(1);
  d.dropFile = cursor.take(length.empty() ? 0 : std::uint8_t(length[0]));
  std::string users = cursor.rest();
  if (!(d.flags & kNoUserFile)) d.userFile = users;
  if (d.flags & kBackupBefore) d.backup = "the user file of an earlier run";
  return d;
}

void put(const testing::TestPlatform& p, const GtDirectory& d) {
  if (!(d.flags & kNoConfig)) p.directory.writeFile("TALVO.CFG", d.config);
  if (!(d.flags & kNoDropFile)) p.directory.writeFile("GTUSER.BBS", d.dropFile);
  if (d.userFile) p.directory.writeFile("USER.CTL", *d.userFile);
  if (d.flags & kReadOnlyUserFile && d.userFile) p.directory.makeReadOnly("USER.CTL");
  if (d.backup) p.directory.writeFile("USER.OLX", *d.backup);
  if (d.flags & kStaleNewFile) p.directory.writeFile("$$USER!.CTL", "half a run");
}

std::optional<std::string> fileIn(const testing::TestPlatform& p, const char* name) {
  if (!p.directory.exists(name)) return std::nullopt;
  return p.directory.readFile(name);
}

// USER.CTL after an automatic sweep: each record as the rules leave it, offenders lowered.
std::string sweptUserFile(const RatioConfig& config, const std::string& users) {
  std::string swept;
  for (std::size_t at = 0; at + kUserRecordSize <= users.size(); at += kUserRecordSize) {
    UserRecordBytes bytes;
    std::copy_n(users.begin() + at, kUserRecordSize, bytes.begin());
    UserRecord record = decodeUserRecord(bytes);
    RatioResults results;
    if (record.statusByte == 0 && record.accessLevel != 0) {
      if (auto raised = applyRatioRules(config, record, results)) record.accessLevel = *raised;
    }
    if (results.isOffender) record.accessLevel = config.offenderLevel;
    bytes = encodeUserRecord(record);
    swept.append(bytes.begin(), bytes.end());
  }
  return swept;
}

// Quick mode changed one level at most: that of the caller the drop file names, to the
// offender or the reinstate level.
void checkQuickRun(const GtDirectory& d, const RatioConfig& config, const std::string& after) {
  const std::string& before = *d.userFile;
  require(after.size() == before.size(), "quick mode keeps USER.CTL's size");
  std::size_t changed = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] == after[i]) continue;
    require(++changed == 1, "quick mode changes one byte at most");
    require(i % kUserRecordSize == kAccessLevelOffset, "quick mode changes a level alone");
    const std::uint8_t level = after[i];
    require(level == config.offenderLevel || level == config.reinstateLevel,
            "to the offender or the reinstate level");
    const std::string_view dropFile = d.dropFile;
    const CallerName caller = callerNameFrom(
        splitCallerWords(dropFile.substr(0, dropFile.find_first_of("\r\n")).substr(0, 255)));
    require(before.compare(i - kAccessLevelOffset + 1, caller.size(), caller.data(),
                           caller.size()) == 0,
            "of the caller on line");
  }
}

void checkBulletin(const testing::TestPlatform& p) {
  std::optional<std::string> plain = fileIn(p, "TALVO.BBS");
  require(plain.has_value(), "the bulletin is written when it is on");
  const std::size_t width = plainBulletinHeader()[0].size();
  for (std::size_t at = 0; at < plain->size();) {
    std::size_t end = plain->find("\r\n", at);
    require(end == at + width, "every bulletin line has the frame's width");
    require(std::none_of(plain->begin() + at, plain->begin() + end,
                         [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
            "no control byte in the bulletin");
    at = end + 2;
  }
}

void checkSuccessfulBatchRun(const testing::TestPlatform& p, const GtDirectory& d,
                             const RatioConfig& config) {
  const std::optional<std::string> users = fileIn(p, "USER.CTL");
  require(d.userFile && users && d.config.size() == kRatioConfigSize,
          "a complete run had a configuration and a user file");
  require(d.userFile->size() % kUserRecordSize == 0 && !d.userFile->empty(),
          "a complete run read whole records");
  if (config.automaticMode()) {
    require(*users == sweptUserFile(config, *d.userFile), "USER.CTL is the swept file");
    require(fileIn(p, "USER.OLX") == d.userFile, "USER.OLX is the old USER.CTL");
    require(!p.directory.exists("$$USER!.CTL"), "no new user file is left behind");
  } else {
    require(*users == *d.userFile, "without automatic mode USER.CTL is only read");
    require(fileIn(p, "USER.OLX") == d.backup, "without automatic mode USER.OLX stays");
  }
  std::optional<std::string> report = fileIn(p, "TALVO.RPT");
  require(report && report->starts_with(offenderHeading(config)), "TALVO.RPT has its heading");
  if (config.createBulletin) checkBulletin(p);
  require(p.device.transcript().ends_with("TALVO NOW COMPLETE\n"), "a complete run says so");
}

}  // namespace

void fuzzWholeRun(Input input) {
  const GtDirectory d = directoryOf(input);
  testing::TestPlatform p;
  p.files.waitsSkipped(true);  // no other program writes; a cut-off file is cut off at once
  put(p, d);
  if (d.flags & kQuickMode) {
    p.platform.parameters = {"Q"};
  } else if (d.flags & kOtherParameter) {
    p.platform.parameters = {"X"};
  }
  p.platform.environment["GTPATH"] = p.directory.path();

  const int exitCode = runTalvo(p.platform);

  RatioConfigBytes configBytes{};
  std::copy_n(d.config.begin(), d.config.size(), configBytes.begin());
  const RatioConfig config = unpackRatioConfig(configBytes);
  const std::optional<std::string> users = fileIn(p, "USER.CTL");
  require(users.has_value() == d.userFile.has_value(), "USER.CTL is there as before");
  const bool complete = p.device.transcript().find("TALVO NOW COMPLETE") != std::string::npos;
  if (exitCode != 0) {
    require(!p.device.transcript().empty(), "a failed run says why");
    require(!complete, "a failed run does not say it is complete");
    require(users == d.userFile, "a failed run leaves USER.CTL as it was");
    require(fileIn(p, "USER.OLX") == d.backup, "a failed run leaves USER.OLX as it was");
  } else if (d.flags & kQuickMode) {
    require(!complete, "quick mode is no batch run");
    if (users) checkQuickRun(d, config, *users);
  } else {
    checkSuccessfulBatchRun(p, d, config);
  }
}

}  // namespace talvo::fuzz
