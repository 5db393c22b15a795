#pragma once
// The one owner of the terminal that the text console and graphics both draw on. It keeps
// what gives the terminal back (each layer's restore text and the terminal's own modes),
// holds the signal handlers that give it back when SIGINT, SIGQUIT, SIGTERM or SIGHUP ends
// the program and when SIGTSTP (Ctrl-Z) stops it, and notes when the terminal's picture is
// lost: a change of size (SIGWINCH) or a continue after a stop (SIGCONT), after which the
// shell has written on it. On continuing, key mode is set again at once; each layer draws
// itself anew through its refresh. One owner per process: signal handlers only reach
// process-wide state.

#include <termios.h>

#include <functional>
#include <string_view>

namespace talvo {

struct TerminalSize {
  int columns = 80;
  int rows = 25;
  int cellWidth = 0;  // pixels of one cell, where the terminal tells (else 0)
  int cellHeight = 0;
};

// The size the terminal on fd reports; 80 x 25 where it reports none.
TerminalSize terminalSizeOf(int fd);

class TerminalOwner {
 public:
  // What draws on the terminal, the uppermost first: graphics lie over the text screen, so
  // a restore gives graphics back before the text screen.
  enum class Layer { kGraphics, kText };

  // Takes note of the terminal's own modes; installs nothing yet.
  TerminalOwner(int outputFd, int inputFd);
  // Puts back every handler still installed.
  ~TerminalOwner();
  TerminalOwner(const TerminalOwner&) = delete;
  TerminalOwner& operator=(const TerminalOwner&) = delete;

  int outputFd() const { return outputFd_; }
  int inputFd() const { return inputFd_; }
  bool inputIsTerminal() const { return inputIsTerminal_; }
  TerminalSize size() const { return terminalSizeOf(outputFd_); }

  // A device starts or stops drawing on the terminal: the first acquire installs the signal
  // handlers, the last release puts back what handled the signals before. A signal that
  // was ignored (nohup, background jobs) stays ignored.
  void acquire();
  void release();

  // Writes all of bytes and, with no signal in between, makes restoreText what gives the
  // terminal back from layer's drawing should a signal end the program now (64 bytes at
  // most; empty for nothing to give back).
  void send(Layer layer, std::string_view bytes, std::string_view restoreText);

  // What brings a layer up to date with the terminal: it draws the layer anew in full when
  // pictureLosses() changed since it last drew. awaitInput and wait call the uppermost
  // layer's whenever a signal wakes them (graphics lie over the text screen, which draws
  // itself anew once graphics have left). An empty function removes it.
  void setRefresh(Layer layer, std::function<void()> refresh);

  // Keys one at a time as they are pressed, without echo; Ctrl-C still interrupts, and
  // Enter arrives as CR as on the PC. Nothing when input is not a terminal.
  void enterKeyMode();
  // The terminal's own modes back.
  void leaveKeyMode();
  bool inKeyMode() const { return inKeyMode_; }
  // After a continue the shell may have put its own modes back: key mode is set anew.
  void takeBackKeyModeAfterStop();

  // Whether the terminal is this program's to draw on: false while it runs as a background
  // job (after Ctrl-Z and bg), when the terminal is the shell's. Nothing is drawn then; fg
  // continues the program, and the picture counts as lost.
  bool inForeground() const;

  // How often the terminal's picture was lost so far (resizes and continues): a device that
  // saw another count draws everything anew at the size the terminal has now.
  int pictureLosses() const;

  // Waits until input is ready, refreshing the uppermost layer at the start and whenever the
  // picture is lost meanwhile. Returns at once when input is not a terminal.
  void awaitInput();
  // Waits milliseconds the same way, refreshing the uppermost layer at the start and whenever
  // the picture is lost meanwhile (a title drawn anew at the new size). Sleeps plainly
  // without users.
  void sleepRefreshing(int milliseconds);

 private:
  void refreshUppermost();
  bool stopAsBackgroundReader();

  int outputFd_;
  int inputFd_;
  bool inputIsTerminal_;
  termios original_{};
  bool inKeyMode_ = false;
  int users_ = 0;
  int seenContinues_ = 0;
  std::function<void()> refreshes_[2];
};

}  // namespace talvo
