/*
 * Builds the runtime error line and throws it with the error number, which doubles as exit code.
 */
#include "platform/program_end.h"

namespace talvo {

std::string ioErrorLine(int errorNumber, const std::string& place) {
  return "Runtime error " + std::to_string(errorNumber) + " at " + place + ".";
}

void failWithIoError(int errorNumber, const std::string& place) {
  throw ProgramEnd(errorNumber, ioErrorLine(errorNumber, place));
}

}  // namespace talvo
