// The terminal device in a real pseudo-terminal: the small console program runs with the
// terminal as its controlling terminal, so Ctrl-C reaches it as SIGINT.
#include "platform/console/terminal_console_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/console/console.h"
#include "tests/support/terminal/terminal_screen.h"

namespace talvo {
namespace {

class TerminalRun : public ::testing::Test {
 protected:
  // Only reached when the awaited output or state does not come; generous, for a loaded
  // machine and a sanitizer build.
  static constexpr auto kLimit = std::chrono::seconds(30);

  ~TerminalRun() override {
    if (job_ > 0) ::kill(job_, SIGKILL);
    if (child_ > 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }

  // term nullptr: TERM unset.
  void start(const char* parameter, const char* term = "xterm", winsize size = {25, 80, 0, 0}) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    ::ioctl(slave_, TIOCSWINSZ, &size);
    child_ = ::fork();
    if (child_ == 0) {
      ::setsid();
      ::ioctl(slave_, TIOCSCTTY, 0);
      for (int fd : {0, 1, 2}) ::dup2(slave_, fd);
      if (term) {
        ::setenv("TERM", term, 1);
      } else {
        ::unsetenv("TERM");
      }
      rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);  // Ctrl-\ would leave a core file behind
      ::execl(CONSOLE_PROBE, CONSOLE_PROBE, parameter, static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }

  // The probe as a shell starts a job: in a process group of its own, in the foreground of
  // the terminal, under a session leader that waits for it. Only such a job stops at
  // Ctrl-Z; the kernel does not stop a group without a parent in its session.
  void startAsJob(const char* parameter) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    winsize size{25, 80, 0, 0};
    ::ioctl(slave_, TIOCSWINSZ, &size);
    int jobPipe[2];
    ASSERT_EQ(::pipe(jobPipe), 0);
    child_ = ::fork();
    if (child_ == 0) {
      ::setsid();
      ::ioctl(slave_, TIOCSCTTY, 0);
      pid_t job = ::fork();
      if (job == 0) {
        ::setpgid(0, 0);
        ::signal(SIGTTOU, SIG_IGN);  // a background group may only take the terminal so
        ::tcsetpgrp(slave_, ::getpid());
        ::signal(SIGTTOU, SIG_DFL);
        for (int fd : {0, 1, 2}) ::dup2(slave_, fd);
        ::setenv("TERM", "xterm", 1);
        ::execl(CONSOLE_PROBE, CONSOLE_PROBE, parameter, static_cast<char*>(nullptr));
        ::_exit(127);
      }
      ssize_t told = ::write(jobPipe[1], &job, sizeof job);
      int status = 0;
      while (::waitpid(job, &status, 0) < 0 && errno == EINTR) {
      }
      ::_exit(told == sizeof job && WIFEXITED(status) ? WEXITSTATUS(status) : 1);
    }
    ::close(jobPipe[1]);
    ASSERT_EQ(::read(jobPipe[0], &job_, sizeof job_), (ssize_t)sizeof job_);
    ::close(jobPipe[0]);
  }
  // Whether the job is stopped, as the kernel tells: state T in /proc.
  bool jobStopped() {
    std::ifstream stat("/proc/" + std::to_string(job_) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::size_t close = all.rfind(')');
    return close != std::string::npos && close + 2 < all.size() && all[close + 2] == 'T';
  }
  bool waitForStop() {
    return waitUntil([&] { return jobStopped(); });
  }

  // Reads the terminal's output until it holds text after from.
  bool readUntil(const std::string& text, std::size_t from = 0) {
    return readUntil([&] { return output_.find(text, from) != std::string::npos; });
  }
  // Reads the terminal's output until done() holds (or kLimit passes).
  bool readUntil(const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + kLimit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      readSome(100);
    }
    return true;
  }
  // Reads until the screen drawn anew after from is whole: the probe's frame ends with the
  // cursor placed after its prompt, "KEY? " on row 6, or hidden where row 6 is not shown.
  bool readWholeFrame(std::size_t from) {
    return readUntil("\x1b[0m\x1b[H\x1b[2J", from) && readUntil([&] {
             // The cursor placed last; after a resize its state, shown or hidden, follows.
             return endsWith("\x1b[6;17H") || endsWith("\x1b[?25l") || endsWith("\x1b[?25h");
           });
  }
  bool readSome(int waitMilliseconds) {
    pollfd ready{master_, POLLIN, 0};
    if (::poll(&ready, 1, waitMilliseconds) <= 0) return false;
    char chunk[4096];
    ssize_t got = ::read(master_, chunk, sizeof chunk);
    if (got <= 0) return false;
    output_.append(chunk, got);
    return true;
  }
  // Waits for the program's end, collecting its last output.
  int waitForEnd() {
    int status = 0;
    while (::waitpid(child_, &status, WNOHANG) == 0) readSome(20);
    while (readSome(50)) {
    }
    child_ = -1;
    return status;
  }
  void type(const std::string& keys) {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), (ssize_t)keys.size());
  }
  tcflag_t localModes() {
    termios modes{};
    ::tcgetattr(slave_, &modes);
    return modes.c_lflag;
  }
  bool waitForKeyMode() {
    return waitUntil([&] { return (localModes() & (ICANON | ECHO)) == 0; });
  }
  // Polls the condition until it holds (or kLimit passes).
  static bool waitUntil(const std::function<bool()>& condition) {
    auto end = std::chrono::steady_clock::now() + kLimit;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }
  bool endsWith(const std::string& tail) const {
    return output_.size() >= tail.size() &&
           output_.compare(output_.size() - tail.size(), tail.size(), tail) == 0;
  }

  // The probe on a terminal with this TERM (nullptr: unset) writes plain lines, and keys
  // still come from the terminal.
  void expectTranscriptOn(const char* term) {
    ASSERT_NO_FATAL_FAILURE(start("once", term));
    ASSERT_TRUE(readUntil("KEY? "));
    type(
        "\x1b[A"
        "ok\r");
    int status = waitForEnd();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(output_.find('\x1b'), std::string::npos) << output_;
    EXPECT_NE(output_.find("BLINKING LIGHT RED"), std::string::npos);
    EXPECT_NE(output_.find("\n257\r\n"), std::string::npos) << output_;  // after the echo
    EXPECT_NE(output_.find("GOT ok"), std::string::npos) << output_;
  }

  int master_ = -1, slave_ = -1;
  pid_t child_ = -1;
  pid_t job_ = -1;
  std::string output_;
};

TEST_F(TerminalRun, ReadsKeysWithoutEchoAndGivesTheTerminalBackAtTheEnd) {
  ASSERT_NO_FATAL_FAILURE(start("once"));
  ASSERT_TRUE(readUntil("KEY? ")) << output_;
  EXPECT_EQ(output_.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u) << "the first render clears the terminal";
  ASSERT_TRUE(waitForKeyMode());
  EXPECT_NE(localModes() & ISIG, 0u) << "Ctrl-C must still interrupt";
  type(
      "\x1b[Aab\x7f"
      "c\r");
  int status = waitForEnd();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(output_.find("257"), std::string::npos) << "the arrow is one key press";
  EXPECT_NE(output_.find("GOT ac"), std::string::npos);
  // Below the last row, DONE's: the terminal scrolls; it turns the line feed into CR LF.
  EXPECT_TRUE(endsWith("DONE\x1b[0m\x1b[25;1H\r\n\x1b[J\x1b[?25h"))
      << output_.substr(output_.size() - 40);
  EXPECT_EQ(localModes() & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
}

TEST_F(TerminalRun, ASignalRestoresTheTerminalAndEndsTheProgramByThatSignal) {
  for (int signalNumber : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signalNumber));
    output_.clear();
    ASSERT_NO_FATAL_FAILURE(start("wait"));
    ASSERT_TRUE(readUntil("KEY? "));
    ASSERT_TRUE(waitForKeyMode());
    if (signalNumber == SIGINT) {
      type("\x03");  // Ctrl-C at the keyboard
    } else if (signalNumber == SIGQUIT) {
      type("\x1c");  // Ctrl-\ at the keyboard
    } else {
      ::kill(child_, signalNumber);
    }
    int status = waitForEnd();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signalNumber);
    EXPECT_EQ(localModes() & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
    EXPECT_TRUE(endsWith("\x1b[6;17H\x1b[0m\x1b[25;1H\x1b[J\x1b[?25h"))
        << "below the frame, which ends on row 24: " << output_.substr(output_.size() - 30);
    ::close(master_);
    ::close(slave_);
    master_ = slave_ = -1;
  }
}

// The probe's screen as a terminal of this size shows what was sent since the last clear.
testing::TerminalScreen shownSinceLastClear(const std::string& output, int columns, int rows) {
  testing::TerminalScreen terminal(columns, rows,
                                   {.bottomRightAllowed = columns >= 80 && rows >= 25});
  terminal.apply(output.substr(output.rfind("\x1b[0m\x1b[H\x1b[2J")));
  return terminal;
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++found;
  return found;
}

// The probe draws a rule of 57 double lines on row 4 from column 12 and then waits for a
// key; each resize while it waits brings the whole screen anew, clipped to the terminal.
TEST_F(TerminalRun, TheScreenFitsTheTerminalAndIsDrawnAnewWhenItsSizeChanges) {
  ASSERT_NO_FATAL_FAILURE(start("wait", "xterm", winsize{20, 60, 0, 0}));
  ASSERT_TRUE(readUntil("KEY? ")) << output_;
  ASSERT_TRUE(waitForKeyMode());
  struct Step {
    int columns, rows;
    std::size_t rulesShown;
  };
  const Step steps[] = {{60, 20, 49}, {80, 25, 57}, {30, 5, 19}, {132, 43, 57}, {60, 20, 49}};
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.columns) + "x" + std::to_string(step.rows));
    if (&step != &steps[0]) {
      std::size_t from = output_.size();
      winsize size{static_cast<unsigned short>(step.rows),
                   static_cast<unsigned short>(step.columns), 0, 0};
      ::ioctl(master_, TIOCSWINSZ, &size);  // the terminal tells the program with SIGWINCH
      ASSERT_TRUE(readWholeFrame(from)) << "drawn anew without waiting for a key";
    } else {
      ASSERT_TRUE(readWholeFrame(0));
    }
    testing::TerminalScreen shown = shownSinceLastClear(output_, step.columns, step.rows);
    EXPECT_EQ(shown.problems(), std::vector<std::string>{});
    EXPECT_EQ(count(shown.row(4), "═"), step.rulesShown) << shown.row(4);
    EXPECT_EQ(shown.row(3).find("PROBE"), step.columns < 32 ? std::string::npos : 26u)
        << shown.row(3);
  }
  type("kk");  // the one the probe waits for, and the one it shows
  EXPECT_TRUE(readUntil("LINE? ")) << "keys still arrive after the resizes";
}

// Stopped (Ctrl-Z) the program leaves the terminal to the shell, which prints its own lines
// and puts its own modes back; continued, the program draws its screen anew and reads keys
// without echo again.
TEST_F(TerminalRun, AfterAStopAndContinueTheScreenIsDrawnAnewAndKeysAreReadAgain) {
  ASSERT_NO_FATAL_FAILURE(start("wait"));
  ASSERT_TRUE(readUntil("KEY? ")) << output_;
  ASSERT_TRUE(waitForKeyMode());
  termios shellModes{};
  ::tcgetattr(slave_, &shellModes);
  ::kill(child_, SIGSTOP);
  shellModes.c_lflag |= ICANON | ECHO;
  ::tcsetattr(slave_, TCSANOW, &shellModes);
  std::size_t from = output_.size();
  ::kill(child_, SIGCONT);
  ASSERT_TRUE(readUntil("\x1b[0m\x1b[H\x1b[2J", from)) << "drawn anew without waiting for a key";
  EXPECT_TRUE(readUntil("KEY? ", from));
  EXPECT_TRUE(waitForKeyMode());
  type("kk");
  EXPECT_TRUE(readUntil("LINE? ")) << "keys arrive one by one again";
}

// Ctrl-Z gives the terminal back exactly as at exit (the shell's prompt below the screen, in
// the terminal's own colours and modes, the cursor shown) and stops; fg draws the screen
// anew in full and takes key mode again.
TEST_F(TerminalRun, CtrlZGivesTheTerminalBackAndStopsAndFgDrawsTheScreenAnew) {
  ASSERT_NO_FATAL_FAILURE(startAsJob("wait"));
  ASSERT_TRUE(readUntil("KEY? ")) << output_;
  ASSERT_TRUE(waitForKeyMode());
  ASSERT_TRUE(readWholeFrame(0));  // the rest of the screen, drawn after the prompt's row
  std::size_t from = output_.size();
  type("\x1a");  // Ctrl-Z at the keyboard
  ASSERT_TRUE(waitForStop()) << "the job stops";
  while (readSome(100)) {
  }
  EXPECT_EQ(output_.substr(from), "\x1b[0m\x1b[25;1H\x1b[J\x1b[?25h")
      << "below the frame, which ends on row 24";
  EXPECT_EQ(localModes() & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));

  from = output_.size();
  ::kill(-job_, SIGCONT);  // fg
  ASSERT_TRUE(readUntil("\x1b[0m\x1b[H\x1b[2J", from)) << "drawn anew without waiting for a key";
  EXPECT_TRUE(readUntil("KEY? ", from));
  testing::TerminalScreen shown = shownSinceLastClear(output_, 80, 25);
  EXPECT_NE(shown.row(3).find("PROBE"), std::string::npos) << "in full";
  EXPECT_TRUE(waitForKeyMode());
  type("kk");
  EXPECT_TRUE(readUntil("LINE? ")) << "keys arrive one by one again";
}

// Keys still come from the terminal: an arrow is one key press, not Escape, '[' and 'A'.
TEST_F(TerminalRun, ADumbTerminalGetsTheTranscript) {
  ASSERT_NO_FATAL_FAILURE(expectTranscriptOn("dumb"));
}

// Without TERM nothing says the terminal understands the screen's sequences: as "dumb".
TEST_F(TerminalRun, ATerminalWithoutTermGetsTheTranscript) {
  ASSERT_NO_FATAL_FAILURE(expectTranscriptOn(nullptr));
}

// The device on a pipe, with a virtual clock: what reaches the terminal while the program
// works between its waits.
class PacedTerminal : public ::testing::Test {
 protected:
  PacedTerminal() {
    EXPECT_EQ(::pipe(pipe_), 0);
    ::fcntl(pipe_[0], F_SETFL, O_NONBLOCK);
    ::fcntl(pipe_[1], F_SETPIPE_SZ, 1 << 20);
    input_ = ::open("/dev/null", O_RDONLY);
  }
  ~PacedTerminal() override {
    for (int fd : {pipe_[0], pipe_[1], input_}) ::close(fd);
  }
  // What was sent since the last call.
  std::string sent() {
    std::string bytes;
    char chunk[65536];
    ssize_t got;
    while ((got = ::read(pipe_[0], chunk, sizeof chunk)) > 0) bytes.append(chunk, got);
    return bytes;
  }

  int pipe_[2] = {-1, -1};
  int input_ = -1;
  std::int64_t now = 0;
};

TEST_F(PacedTerminal, SendsWhatChangedAtMostEvery50MillisecondsAndAtEveryWait) {
  TerminalOwner terminal(pipe_[1], input_);
  TerminalConsoleDevice device(terminal, TerminalStyle::kColour, [this] { return now; });
  Console console(device);
  console.write("A");
  now = 49;
  console.write("B");
  EXPECT_EQ(sent(), "") << "less than 50 ms since the start";
  now = 50;
  console.write("C");
  std::string first = sent();
  EXPECT_EQ(first.rfind("\x1b[0m\x1b[H\x1b[2J\x1b[0;37;40mABC   ", 0), 0u);
  now = 60;
  console.write("D");
  now = 99;
  console.write("E");
  EXPECT_EQ(sent(), "");
  now = 100;
  console.write("F");
  EXPECT_EQ(sent(), "DEF") << "only what changed";
  console.write("G");
  console.delay(0);
  EXPECT_EQ(sent(), "G") << "a wait sends at once";
  console.textColor(14);
  console.write("H");
  console.readKey();
  EXPECT_EQ(sent(), "\x1b[0;93;40mH") << "so does a key read";
}

// A change not yet sent still goes out with the first write 50 ms on, even one that leaves
// the screen as it was; once it is sent, rewrites of the same line do not read the clock.
TEST_F(PacedTerminal, RewritesAfterASendLeaveTheClockAloneButAChangeStillGoesOut) {
  TerminalOwner terminal(pipe_[1], input_);
  int clockReads = 0;
  TerminalConsoleDevice device(terminal, TerminalStyle::kColour, [this, &clockReads] {
    ++clockReads;
    return now;
  });
  Console console(device);
  auto writingRecord = [&] {
    console.gotoXY(10, 3);
    console.writeLine("WRITING RECORD......");
  };
  now = 1;
  writingRecord();
  now = 60;
  writingRecord();  // the same cells: yet the first one is still to be sent
  EXPECT_NE(sent().find("WRITING RECORD......"), std::string::npos);
  const int readsBefore = clockReads;
  for (int record = 0; record < 1000; ++record) {
    now += 10;
    writingRecord();
  }
  EXPECT_EQ(clockReads, readsBefore);
  EXPECT_EQ(sent(), "");
  console.gotoXY(10, 3);
  console.writeLine("WRITING RECORD.....!");  // a change: the clock counts again
  EXPECT_NE(sent().find("!"), std::string::npos) << "sent at once: 50 ms have passed";
  EXPECT_GT(clockReads, readsBefore);
}

// 1,000,000 records of an automatic run, one every millisecond: the screen is sent 20,000
// times, yet only what changed goes out.
TEST_F(PacedTerminal, AMillionRecordSweepSendsLittle) {
  TerminalOwner terminal(pipe_[1], input_);
  TerminalConsoleDevice device(terminal, TerminalStyle::kColour, [this] { return now; });
  Console console(device);
  console.textColor(140);
  console.writeLine("WORKING............");
  console.textColor(143);
  console.writeLine("AUTODOWNGRADE MODE ACTIVATED");
  std::size_t bytes = 0;
  int showings = 0;
  for (int record = 0; record < 1000000; ++record) {
    ++now;
    console.gotoXY(10, 3);
    console.writeLine("WRITING RECORD......");
    if (record % 1000 == 999) {
      std::string out = sent();
      showings += out.find("WRITING RECORD") != std::string::npos;
      bytes += out.size();
    }
  }
  console.normVideo();
  console.clearScreen();
  console.writeLine("TALVO NOW COMPLETE");
  console.present();
  device.restore();
  bytes += sent().size();
  EXPECT_EQ(showings, 1) << "drawn once, while the sweep went on";
  EXPECT_LT(bytes, 64u * 1024u);
}

}  // namespace
}  // namespace talvo
