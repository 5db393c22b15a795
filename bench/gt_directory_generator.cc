#include "bench/gt_directory_generator.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "rules/ratio_config.h"
#include "rules/user_record.h"

namespace talvo::bench {

namespace {

constexpr std::uint8_t kOffenderLevel = 'X';

// Files basis, 10 files free, ratio 1:5, automatic downgrade and upgrade, bulletin on,
// offender level X, reinstated to M, levels B and above exempt.
RatioConfig benchmarkConfig() {
  return {.ratioBasis = 'F',
          .freeAllowance = 10,
          .ratioFactor = 5,
          .autoDowngrade = 1,
          .createBulletin = 1,
          .offenderLevel = kOffenderLevel,
          .autoUpgrade = 1,
          .downgradeLevel = kOffenderLevel,
          .reinstateLevel = 'M',
          .exemptLevel = 'B'};
}

template <std::size_t N>
void putText(FixedText<N>& field, std::string_view text, char pad) {
  field.fill(pad);
  std::copy_n(text.begin(), std::min(N, text.size()), field.begin());
}

// The caller's kind by its number: out of every 100, 45 offenders, 8 reinstated, 7 still at
// the offender level, 10 exempt by level, 2 with a status byte, 28 around the ratio (the
// smallest uploaders among them offenders). At one change in a hundred, only the first
// offender of each hundred is left; those who would change besides are well within the ratio.
void setKind(UserRecord& r, std::size_t n, ChangeRate rate) {
  const int kind = int(n * 37 % 100);
  const auto spread = std::int16_t(n % 50);
  r.filesUploaded = std::int16_t(1 + spread % 9);
  r.kbUploaded = std::int16_t(r.filesUploaded * 110);
  r.accessLevel = 'M';
  if (rate == ChangeRate::kOneInHundred && kind > 0 && (kind < 53 || kind >= 72)) {
    r.filesDownloaded = std::int16_t(r.filesUploaded * 2);
  } else if (kind < 45) {  // more than five downloads per upload
    r.filesDownloaded = std::int16_t(r.filesUploaded * 6 + 11 + spread);
  } else if (kind < 53) {  // at the offender level, uploaded enough again
    r.accessLevel = kOffenderLevel;
    r.filesDownloaded = std::int16_t(r.filesUploaded * 4);
  } else if (kind < 60) {  // at the offender level, still over
    r.accessLevel = kOffenderLevel;
    r.filesDownloaded = std::int16_t(r.filesUploaded * 9 + 20);
  } else if (kind < 70) {
    r.accessLevel = kind < 65 ? 'A' : 'B';
    r.filesDownloaded = std::int16_t(400 + spread);
  } else if (kind < 72) {
    r.statusByte = 1;
    r.filesDownloaded = std::int16_t(300);
  } else {
    r.filesDownloaded = std::int16_t(r.filesUploaded * 3 + 11);
  }
  r.kbDownloaded = r.filesDownloaded * 120;
}

std::string callerName(std::size_t n) {
  char name[32];
  std::snprintf(name, sizeof name, "CALLER %07zu", n + 1);
  return name;
}

UserRecord caller(std::size_t n, bool last, ChangeRate rate) {
  UserRecord r;
  putText(r.userName, last ? std::string(kLastCallerName) : callerName(n), '\0');
  putText(r.gtField32, "SPRINGFLD", ' ');
  putText(r.gtField41, "IL", ' ');
  putText(r.lastLogonDate, "21-DEC-26", ' ');
  putText(r.lastLogonTime, "18:42", ' ');
  putText(r.gtField102, "555-0100", ' ');
  setKind(r, n, rate);
  if (last) {  // within the ratio: quick mode checks and changes nothing
    r.statusByte = 0;
    r.accessLevel = 'M';
    r.filesUploaded = 4;
    r.filesDownloaded = 12;
  }
  return r;
}

void writeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

void writeUserFile(const std::string& path, std::size_t records, ChangeRate rate) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<char> block;
  for (std::size_t n = 0; n < records; ++n) {
    UserRecordBytes bytes = encodeUserRecord(caller(n, n + 1 == records, rate));
    block.insert(block.end(), bytes.begin(), bytes.end());
    if (block.size() >= (1 << 20) || n + 1 == records) {
      out.write(block.data(), std::streamsize(block.size()));
      block.clear();
    }
  }
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace

// Every hundredth caller (kind 0) is an offender at both change rates.
std::size_t offenderOnLineRecord(std::size_t records) { return (records - 2) / 100 * 100; }

std::string offenderOnLineName(std::size_t records) {
  return callerName(offenderOnLineRecord(records));
}

void writeGtDirectory(const std::string& directory, std::size_t records, ChangeRate rate) {
  writeUserFile(directory + "/USER.CTL", records, rate);
  RatioConfigBytes config = packRatioConfig(benchmarkConfig());
  writeFile(directory + "/TALVO.CFG",
            std::string_view(reinterpret_cast<const char*>(config.data()), config.size()));
  writeFile(directory + "/GTUSER.BBS", std::string(kLastCallerLine) + "\r\n");
  const std::string online = directory + "/" + kOffenderOnLineDirectory;
  std::filesystem::create_directories(online);
  writeFile(online + "/GTUSER.BBS", "M " + offenderOnLineName(records) + "\r\n");
}

}  // namespace talvo::bench
