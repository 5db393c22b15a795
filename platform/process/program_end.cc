/*
 * Turns an error number and a place into a ProgramEnd that carries a console line and a fuller
 * notice. The notice keeps kHereMark until noticeIn replaces it, so failWithIoError needs no
 * directory. The acting account is state shared by the whole process, which noticeIn reads, so it
 * must be set before that call.
 */
#include "platform/process/program_end.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace talvo {

namespace {

std::string reasonOf(int errorNumber) {
  // These two numbers are compared before strerror gets them: on Linux it would explain 100 and
  // 101 as network errors.
  if (errorNumber == kShortReadError) return "a record is cut off (the file ends inside it)";
  if (errorNumber == kShortWriteError) return "the disk is full or the file size limit reached";
  // The file layer's refusals, which the system's own texts do not say.
  if (errorNumber == ENXIO) return "not a regular file (a FIFO or a device)";
  if (errorNumber == ELOOP) return "a symbolic link, which is not followed here";
  if (errorNumber == EMLINK) return "the file has a second name outside the directory";
  return std::strerror(errorNumber);
}

std::string& actingAccount() {
  static std::string account;
  return account;
}

}  // namespace

void setAccountActedAs(std::string account) { actingAccount() = std::move(account); }

const std::string& accountActedAs() { return actingAccount(); }

std::string noticeIn(std::string notice, const std::string& directory) {
  const std::string here =
      accountActedAs().empty() ? directory : directory + " as " + accountActedAs();
  // The search resumes behind the inserted text: a directory whose own name holds the mark would
  // otherwise be expanded again without end.
  for (std::size_t at = notice.find(kHereMark); at != std::string::npos;
       at = notice.find(kHereMark, at + here.size()))
    notice.replace(at, kHereMark.size(), here);
  return notice;
}

std::string ioErrorLine(int errorNumber, const std::string& place) {
  return "Runtime error " + std::to_string(errorNumber) + " at " + place + ".";
}

std::string ioErrorNotice(int errorNumber, const std::string& place) {
  return place + " in " + std::string(kHereMark) + " failed: " + reasonOf(errorNumber) +
         " (runtime error " + std::to_string(errorNumber) + ")";
}

void failWithIoError(int errorNumber, const std::string& place) {
  throw ProgramEnd(errorNumber, ioErrorLine(errorNumber, place), ioErrorNotice(errorNumber, place));
}

}  // namespace talvo
