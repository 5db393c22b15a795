#pragma once
// Callers for the report tests, as GT's user file holds them: names padded with NUL bytes
// unless a test gives its own padding, all other fields filled so the entries show them.

#include <string>
#include <string_view>
#include <vector>

#include "common/ratio_config.h"
#include "enforcer/user_record.h"

namespace talvo::testing {

struct Caller {
  std::string name;  // shorter than 31 bytes: padded with NUL bytes
  char level;
  std::int16_t kbUp, filesUp;
  std::int32_t kbDown;
  std::int16_t filesDown;
  std::string date = "21-DEC-26";
  std::string time = "18:42 ";
  std::uint8_t status = 0;
};

template <std::size_t N>
void putText(FixedText<N>& field, std::string_view text, char pad) {
  field.fill(pad);
  std::copy_n(text.begin(), std::min(N, text.size()), field.begin());
}

inline UserRecord recordOf(const Caller& c) {
  UserRecord r;
  r.statusByte = c.status;
  putText(r.userName, c.name, '\0');
  putText(r.gtField32, "SPRINGFLD", ' ');
  putText(r.lastLogonDate, c.date, ' ');
  putText(r.lastLogonTime, c.time, ' ');
  r.accessLevel = std::uint8_t(c.level);
  r.kbUploaded = c.kbUp;
  r.filesUploaded = c.filesUp;
  r.kbDownloaded = c.kbDown;
  r.filesDownloaded = c.filesDown;
  return r;
}

inline std::string userFileOf(const std::vector<Caller>& callers) {
  std::string file;
  for (const Caller& c : callers) {
    UserRecordBytes bytes = encodeUserRecord(recordOf(c));
    file.append(bytes.begin(), bytes.end());
  }
  return file;
}

inline std::string configFileOf(const RatioConfig& config) {
  RatioConfigBytes bytes = packRatioConfig(config);
  return std::string(bytes.begin(), bytes.end());
}

// Levels B and above exempt, offender level X, reinstated callers raised to M.
inline RatioConfig reportConfig(char basis, std::int32_t freeAllowance, std::int16_t ratioFactor,
                                bool autoUpgrade) {
  RatioConfig config;
  config.ratioBasis = std::uint8_t(basis);
  config.freeAllowance = freeAllowance;
  config.ratioFactor = ratioFactor;
  config.autoUpgrade = autoUpgrade ? 1 : 0;
  config.exemptLevel = 'B';
  config.offenderLevel = 'X';
  config.downgradeLevel = 'X';
  config.reinstateLevel = 'M';
  return config;
}

}  // namespace talvo::testing
