/*
 * Turns a return or an exception from body into an exit code, with the console presented after any
 * console line is written.
 */
#include "platform/program_run.h"

#include <exception>

#include "platform/program_end.h"

namespace talvo {

namespace {
int endOf(const std::function<int()>& body,
          const std::function<void(const std::string&)>& showLine) {
  // The ProgramEnd handler precedes that of its base std::exception, which would otherwise catch
  // it and replace its exit code with 217.
  try {
    return body();
  } catch (const ProgramEnd& end) {
    if (!end.consoleLine().empty()) showLine(end.consoleLine());
    return end.exitCode();
  } catch (const std::exception& unexpected) {
    showLine(ioErrorLine(kUnexpectedError, unexpected.what()));
    return kUnexpectedError;
  } catch (...) {
    showLine(ioErrorLine(kUnexpectedError, "an unknown failure"));
    return kUnexpectedError;
  }
}
}  // namespace

int runUntilEnd(Console& console, const std::function<int()>& body,
                const std::function<void(const std::string&)>& showLine) {
  int exitCode = endOf(body, showLine);
  console.present();
  return exitCode;
}

}  // namespace talvo
