/*
 * Builds the bytes of a user file and of a configuration file, and compares two user files. Each
 * caller is laid over its own copy of the background record, encoded and appended in the order
 * given. The comparison turns a plain byte offset back into a record and a place within it, by
 * kUserRecordSize.
 */
#include "tests/support/gt_files.h"

namespace talvo::testing {

UserRecord recordOf(const Caller& caller, const UserRecord& background) {
  UserRecord record = background;
  record.statusByte = caller.status;
  // The NUL fill wipes the background's name first, so a short name keeps no tail of a longer one.
  putText(record.userName, caller.name, '\0');
  if (!caller.date.empty()) putText(record.lastLogonDate, caller.date, ' ');
  if (!caller.time.empty()) putText(record.lastLogonTime, caller.time, ' ');
  record.accessLevel = caller.level;
  record.kbUploaded = caller.kbUp;
  record.filesUploaded = caller.filesUp;
  record.kbDownloaded = caller.kbDown;
  record.filesDownloaded = caller.filesDown;
  return record;
}

std::string userFileOf(const std::vector<Caller>& callers, const UserRecord& background) {
  std::string file;
  for (const Caller& caller : callers) {
    UserRecordBytes bytes = encodeUserRecord(recordOf(caller, background));
    file.append(bytes.begin(), bytes.end());
  }
  return file;
}

std::string configFileOf(const RatioConfig& config) {
  RatioConfigBytes bytes = packRatioConfig(config);
  return std::string(bytes.begin(), bytes.end());
}

::testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected) {
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  // The loop also stops at the end of the shorter file, so a file that is merely cut short fails
  // here.
  if (at == actual.size() && at == expected.size()) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  // Records count from 1, bytes from 0: a difference at offset kUserRecordSize + 2 is record 2,
  // byte 2.
  failure << actual.size() << " bytes instead of " << expected.size()
          << ", first difference in record " << at / kUserRecordSize + 1 << " at byte "
          << at % kUserRecordSize;
  if (at < actual.size() && at < expected.size())
    failure << ": " << int(std::uint8_t(actual[at])) << " instead of "
            << int(std::uint8_t(expected[at]));
  return failure;
}

}  // namespace talvo::testing
