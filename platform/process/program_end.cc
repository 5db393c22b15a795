#include "platform/process/program_end.h"

#include <cstring>

namespace talvo {

namespace {

std::string reasonOf(int errorNumber) {
  if (errorNumber == kShortReadError) return "a record is cut off (the file ends inside it)";
  if (errorNumber == kShortWriteError) return "the disk is full or the file size limit reached";
  return std::strerror(errorNumber);
}

}  // namespace

std::string noticeIn(std::string notice, const std::string& directory) {
  for (std::size_t at = notice.find(kHereMark); at != std::string::npos;
       at = notice.find(kHereMark, at + directory.size()))
    notice.replace(at, kHereMark.size(), directory);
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
