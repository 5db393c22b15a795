// A whole run of talvo-install, in-process over the test platform, with any keys on any
// TALVO.CFG: a run that aborts or fails leaves the file as it was, a save leaves one
// 14-byte record under one name, what was not edited is saved as it was loaded, and a saved
// file loads and saves again to the same bytes.
//
// Input: a flags byte (kFlag... below), TALVO.CFG's 14 bytes (a shorter input gives a
// shorter file), then the keys, one byte each.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>

#include "rules/ratio_config.h"
#include "setup/setup_program.h"
#include "tests/fuzz/fuzz_targets.h"
#include "tests/support/test_platform.h"

namespace talvo::fuzz {

namespace {

enum Flag : std::uint8_t {
  kNoConfig = 1,        // no TALVO.CFG yet
  kReadOnlyConfig = 2,  // TALVO.CFG with the read-only attribute
  kLowerCaseName = 4,   // the file is spelled talvo.cfg
};

struct Setup {
  std::uint8_t flags = 0;
  std::optional<std::string> config;
  std::string keys;
};

Setup setupOf(Input input) {
  Setup s;
  auto bytes = [&](std::size_t from, std::size_t count) {
    from = std::min(from, input.size());
    count = std::min(count, input.size() - from);
    return std::string(reinterpret_cast<const char*>(input.data()) + from, count);
  };
  s.flags = input.empty() ? 0 : input[0];
  if (!(s.flags & kNoConfig)) s.config = bytes(1, kRatioConfigSize);
  s.keys = bytes(1 + kRatioConfigSize, input.size());
  return s;
}

std::string fileName(const Setup& s) {
  return s.flags & kLowerCaseName ? "talvo.cfg" : "TALVO.CFG";
}

// The configuration file's spellings in the directory, and its bytes when there is one.
std::optional<std::string> savedConfig(const testing::TestPlatform& p) {
  std::optional<std::string> found;
  int spellings = 0;
  for (const std::string& name : p.directory.names()) {
    std::string folded = name;
    std::transform(folded.begin(), folded.end(), folded.begin(), ::toupper);
    if (folded != "TALVO.CFG") continue;
    ++spellings;
    found = p.directory.readFile(name);
  }
  require(spellings <= 1, "one spelling of TALVO.CFG at most");
  return found;
}

// A saved file, loaded by a second run that saves at once, comes out as it went in.
void checkSavedAgain(const std::string& saved) {
  testing::TestPlatform again;
  again.directory.writeFile("TALVO.CFG", saved);
  again.device.queueKeys("E");
  require(runInstall(again.platform) == 0, "a saved file loads and saves");
  require(savedConfig(again) == saved, "loaded and saved again, the same bytes");
}

bool editsAnySetting(const std::string& keys) {
  return std::any_of(keys.begin(), keys.end(), [](char k) { return k >= '1' && k <= '9'; });
}

}  // namespace

void fuzzInstallRun(Input input) {
  const Setup s = setupOf(input);
  testing::TestPlatform p;
  if (s.config) p.directory.writeFile(fileName(s), *s.config);
  if (s.config && s.flags & kReadOnlyConfig) p.directory.makeReadOnly(fileName(s));
  p.device.queueKeys(s.keys);

  const int exitCode = runInstall(p.platform);

  const std::optional<std::string> after = savedConfig(p);
  const bool aborted =
      p.device.transcript().find("YOU HAVE ABORTED INSTALL PROGRAM") != std::string::npos;
  if (exitCode == 1) require(aborted, "input that ends before E or A aborts");
  if (exitCode != 0 || aborted) {
    require(after == s.config, "an abort or a failure leaves TALVO.CFG as it was");
    return;
  }
  require(after && after->size() == kRatioConfigSize, "a save writes one 14-byte record");
  const bool loadedWhole = s.config && s.config->size() == kRatioConfigSize;
  if (!editsAnySetting(s.keys)) {
    const RatioConfigBytes defaults = packRatioConfig(RatioConfig{});
    require(*after == (loadedWhole ? *s.config : std::string(defaults.begin(), defaults.end())),
            "without an edit the settings are saved as they were loaded");
  }
  checkSavedAgain(*after);
}

}  // namespace talvo::fuzz
