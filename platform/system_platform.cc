#include "platform/system_platform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "platform/console/system_console.h"
#include "platform/terminal/terminal_kind.h"
#include "platform/write_all.h"

namespace talvo {

namespace {

std::string currentDirectory() {
  char path[PATH_MAX];
  return ::getcwd(path, sizeof path) ? std::string(path) : std::string(".");
}

bool sameOpenFile(int one, int other) {
  struct stat a {
  }, b{};
  return ::fstat(one, &a) == 0 && ::fstat(other, &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// The transcript on standard output already carries the console line when standard error
// is the same file or pipe; a terminal may have lost it to the screen, so it is told again.
bool noticeWanted() {
  return ::isatty(STDOUT_FILENO) || !sameOpenFile(STDOUT_FILENO, STDERR_FILENO);
}

}  // namespace

SystemPlatform::SystemPlatform(int argc, char** argv)
    : files_("."),
      terminal_(STDOUT_FILENO, STDIN_FILENO),
      device_(makeSystemConsoleDevice(terminal_)),
      console_(*device_),
      platform_{files_, console_, nullptr, std::vector<std::string>(argv + 1, argv + argc),
                environmentOfThisProcess()} {
  platform_.directory = currentDirectory();
  platform_.endNotice = [this](const std::string& line) { endNotice_ = line; };
  platform_.notice = [this](const std::string& line) { notices_ += line + "\n"; };
}

// The last screen is shown before the terminal is given back, so it stays visible.
SystemPlatform::~SystemPlatform() {
  console_.present();
  device_->restore();
  std::string lines = notices_;
  if (!endNotice_.empty() && noticeWanted()) lines += endNotice_ + "\n";
  std::size_t written = 0;
  if (!lines.empty()) writeAll(STDERR_FILENO, lines.data(), lines.size(), written);
}

}  // namespace talvo
