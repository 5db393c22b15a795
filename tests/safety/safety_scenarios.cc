/*
 * Builds the table of runs that the safety tests work through, along with helpers that read a
 * directory back for comparison. Each builder computes the guarded file's expected bytes before
 * and after, then packs them with closures that fill a directory and call the program. The
 * closures hold copies of their data, so one scenario can be prepared in several directories.
 * prepare has to come before run, which works on the files it wrote.
 */
#include "tests/safety/safety_scenarios.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>

#include "enforcer/batch_sweep.h"
#include "setup/setup_program.h"
#include "tests/enforcer/automatic_mode_fixture.h"
#include "tests/support/gt_files.h"

namespace talvo::testing {

void ageFile(const ScratchDirectory& disk, const std::string& name) {
  // Both access and modification time are set. Any later write to the file makes it recent again,
  // so age it after its last write.
  const std::time_t hourAgo = std::time(nullptr) - 3600;
  struct timespec times[2] = {{hourAgo, 0}, {hourAgo, 0}};
  EXPECT_EQ(::utimensat(AT_FDCWD, disk.pathOf(name).c_str(), times, 0), 0) << name;
}

namespace {

RatioConfig withBulletin(RatioConfig config) {
  config.createBulletin = 1;
  return config;
}

Scenario automaticBatchRun() {
  const std::string users = patternedUserFile(threeCallersSecondOffends());
  const std::string config = configFileOf(withBulletin(automaticConfig()));
  return {"AutomaticBatchRun",
          "USER.CTL",
          users,
          withLevel(users, 1, 'X'),
          [=](const ScratchDirectory& disk) {
            disk.writeFile("TALVO.CFG", config);
            disk.writeFile("USER.CTL", users);
            ageFile(disk, "USER.CTL");
            // Two records of 'B' cannot be mistaken for a copy of the three-caller user file, so
            // an old backup and a new one are easy to tell apart.
            disk.writeFile("USER.OLX", std::string(2 * kUserRecordSize, 'B'));
            disk.writeFile("TALVO.RPT", "an earlier report\r\n");
          },
          {},
          [](const ScratchDirectory&) { return std::map<std::string, std::string>{}; },
          [](Platform& platform, RecordingConsoleDevice&) { return runTalvo(platform); },
          {"USER.OLX", "TALVO.RPT", "EXTALVO.RPT", "TALVO.bbs", "TALVO.cbs"}};
}

Scenario quickRun() {
  // JOHN SMITH has downloaded 50 files and uploaded none: an offender, lowered to X.
  const std::string users = userFileOf({{"ANN LEE", 'M', 0, 5, 0, 6},
                                        {"JOHN SMITH", 'M', 0, 0, 0, 50},
                                        {"BOB BROWN", 'M', 0, 9, 0, 9}});
  return {"QuickRun",
          "USER.CTL",
          users,
          withLevel(users, 1, 'X'),
          [=](const ScratchDirectory& disk) {
            // Both automatic switches are off here, yet the expected bytes still lower JOHN SMITH,
            // whom GTUSER.BBS names.
            disk.writeFile("TALVO.CFG", configFileOf(automaticConfig(false, false)));
            disk.writeFile("USER.CTL", users);
            disk.writeFile("GTUSER.BBS", "M JOHN SMITH\r\n");
          },
          {"Q"},
          [](const ScratchDirectory& disk) {
            // A function rather than a fixed map, because the path is known only once the scratch
            // directory exists.
            return std::map<std::string, std::string>{{"GTPATH", disk.path()}};
          },
          [](Platform& platform, RecordingConsoleDevice&) { return runTalvo(platform); }};
}

Scenario installSave() {
  RatioConfig old = automaticConfig();
  RatioConfig saved = old;
  saved.ratioBasis = 'B';  // key 1
  return {"InstallSave",
          "TALVO.CFG",
          configFileOf(old),
          configFileOf(saved),
          [=](const ScratchDirectory& disk) { disk.writeFile("TALVO.CFG", configFileOf(old)); },
          {},
          [](const ScratchDirectory&) { return std::map<std::string, std::string>{}; },
          [](Platform& platform, RecordingConsoleDevice& device) {
            // These keys must lead to exactly the bytes of saved above; change the two together.
            device.queueKeys("1E");
            return runInstall(platform);
          }};
}

}  // namespace

std::string contentOrAbsent(const ScratchDirectory& disk, const std::string& name) {
  return disk.exists(name) ? disk.readFile(name) : std::string(kAbsent);
}

std::map<std::string, std::string> contentsOf(const ScratchDirectory& disk,
                                              const std::vector<std::string>& names) {
  std::map<std::string, std::string> contents;
  // An absent file still gets an entry, so snapshots of the same names compare key by key.
  for (const std::string& name : names) contents[name] = contentOrAbsent(disk, name);
  return contents;
}

std::vector<std::string> temporaryNames(const ScratchDirectory& disk) {
  std::vector<std::string> left;
  for (const std::string& name : disk.names())
    if (name.rfind("$$", 0) == 0) left.push_back(name);
  return left;
}

const std::vector<Scenario>& safetyScenarios() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<Scenario> scenarios{automaticBatchRun(), quickRun(), installSave()};
  return scenarios;
}

}  // namespace talvo::testing
