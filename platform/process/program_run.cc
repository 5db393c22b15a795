/*
 * Runs a program's body and turns its return or exception into an exit code. endOf writes the
 * console line and fills the notice; runUntilEnd then presents the console, so that line is on the
 * screen shown, and hands the notice on last.
 */
#include "platform/process/program_run.h"

#include <exception>

#include "platform/process/program_end.h"

namespace talvo {

namespace {

std::string unforeseenNotice(const std::string& what) {
  return std::string("the run in ") + std::string(kHereMark) + " ended unforeseen: " + what +
         " (runtime error " + std::to_string(kUnexpectedError) + ")";
}

int endOf(const std::function<int()>& body, const std::function<void(const std::string&)>& showLine,
          std::string& notice) {
  // ProgramEnd derives from std::exception, so its handler must come first, or planned ends would
  // exit with 217.
  try {
    return body();
  } catch (const ProgramEnd& end) {
    if (!end.consoleLine().empty()) showLine(end.consoleLine());
    notice = end.notice();
    return end.exitCode();
  } catch (const std::exception& unexpected) {
    showLine(ioErrorLine(kUnexpectedError, unexpected.what()));
    notice = unforeseenNotice(unexpected.what());
    return kUnexpectedError;
  } catch (...) {
    showLine(ioErrorLine(kUnexpectedError, "an unknown failure"));
    notice = unforeseenNotice("an unknown failure");
    return kUnexpectedError;
  }
}

}  // namespace

int runUntilEnd(Console& console, const std::function<int()>& body,
                const std::function<void(const std::string&)>& showLine,
                const EndNotices& notices) {
  std::string notice;
  int exitCode = endOf(body, showLine, notice);
  console.present();
  // The notice is still empty after a normal return; deliver is empty by default, and calling it
  // then would throw.
  if (!notice.empty() && notices.deliver)
    notices.deliver(notices.program + ": " + noticeIn(notice, notices.directory));
  return exitCode;
}

}  // namespace talvo
