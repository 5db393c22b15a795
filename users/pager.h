#pragma once
// Standard output through a pager, as git does it: when standard output is a terminal and
// the text is taller than it, the text goes to the pager; a shorter text is written as it
// is. The pager is $PAGER, run by `sh -c` as the PAGER variable is meant to be run, or
// `less -FRX` when PAGER is unset; PAGER empty or "cat" asks for none. A pager that ends
// before the text does (q in less) ends nothing else: the rest of the text is dropped
// quietly and the program ends as it would have.

#include <signal.h>
#include <sys/types.h>

#include <array>
#include <string>
#include <string_view>

#include "users/output.h"

namespace talvo {

struct TerminalSize {
  int rows = 24;
  int columns = 80;
};

// The pager's shell command from the value of PAGER (nullptr: unset); "" for none. The
// default, less, only where it is installed: without it the text is written as it is; the
// same for a PAGER naming a program that is not there (a command with the shell's quotes,
// pipes or redirections is the shell's to run, as given).
std::string pagerCommand(const char* pagerVariable, const char* pathVariable);

// How many rows of a terminal `columns` wide a text takes, given a piece at a time: each
// line on as many rows as it wraps to; escape sequences (colours) take no room.
class RowCounter {
 public:
  explicit RowCounter(int columns) : columns_(columns) {}
  void add(std::string_view text);
  int rows() const;  // a line not yet ended counts too

 private:
  enum class Escape { kNone, kStarted, kSequence };
  int rowsOfLine() const;

  int columns_;
  int rows_ = 0;
  int column_ = 0;
  Escape escape_ = Escape::kNone;
};

class PagedOutput : public OutputSink {
 public:
  // descriptor: the terminal; command: the pager's shell command, "" for none.
  PagedOutput(int descriptor, TerminalSize size, std::string command);
  ~PagedOutput() override;
  PagedOutput(const PagedOutput&) = delete;
  PagedOutput& operator=(const PagedOutput&) = delete;

  int write(std::string_view bytes) override;
  // The text goes to the terminal as it comes, what is held back first; a pager already
  // started stays.
  void turnOff();
  // Before an error line, which must follow the text before it: what is held back goes to
  // the terminal now, and the rest as it comes. Nothing held: the text may still be paged.
  void showHeld() {
    if (!held_.empty()) turnOff();
  }
  // Writes what is held back, or ends the pager's input and waits for the pager to end.
  // 0, or the errno of a failed write.
  int finish();
  bool pagerStarted() const { return pager_ > 0; }

 private:
  enum class State { kHolding, kDirect, kPaging, kFinished };
  int writeHeld();
  bool startPager();

  int descriptor_;
  TerminalSize size_;
  std::string command_;
  State state_;
  std::string held_;
  RowCounter rowsHeld_;
  int pipe_ = -1;  // the pager's standard input
  pid_t pager_ = -1;
  bool pagerGone_ = false;  // it ended before the text did
  int heldError_ = 0;       // a failed write of what turnOff() wrote
  // Ignored while the pager runs, as they were before afterwards.
  static constexpr std::array<int, 3> kPagerSignals = {SIGPIPE, SIGINT, SIGQUIT};
  std::array<struct sigaction, 3> before_{};
};

}  // namespace talvo
