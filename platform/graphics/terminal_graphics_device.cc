#include "platform/graphics/terminal_graphics_device.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <string_view>

#include "platform/graphics/quadrant_rendering.h"

namespace talvo {

namespace {

constexpr std::string_view kEnter = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
// Switching back restores the cursor and its colours as saved on entering; writing this
// twice does no harm, so a signal in the middle of leave() is safe.
constexpr std::string_view kLeave = "\x1b[0m\x1b[?25h\x1b[?1049l";
constexpr std::array<int, 4> kSignals{SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr std::array<std::string_view, 20> kColourFamilies{
    "xterm", "screen",    "tmux",  "rxvt",    "linux",  "konsole", "gnome",
    "vte",   "alacritty", "kitty", "foot",    "st",     "putty",   "cygwin",
    "ansi",  "wezterm",   "iterm", "contour", "mlterm", "eterm"};

// Signal handlers can only reach process-wide state.
std::array<struct sigaction, kSignals.size()> savedActions;
volatile std::sig_atomic_t graphicsShown = 0;

void writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // nothing more can be done for a terminal that is gone
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void putBackSignalHandlers() {
  for (std::size_t i = 0; i < kSignals.size(); ++i)
    sigaction(kSignals[i], &savedActions[i], nullptr);
}

void leaveOnSignal(int signal) {
  if (graphicsShown) writeAll(kLeave);
  graphicsShown = 0;
  putBackSignalHandlers();
  raise(signal);  // delivered to the previous handler once this one returns
}

void catchSignals() {
  struct sigaction action {};
  action.sa_handler = leaveOnSignal;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kSignals.size(); ++i)
    sigaction(kSignals[i], &action, &savedActions[i]);
}

std::pair<int, int> terminalSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    return {size.ws_col, size.ws_row};
  }
  return {80, 25};
}

std::string lowered(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool colourTerm(const std::string& term) {
  if (term.find("mono") != std::string::npos || term.ends_with("-m")) return false;
  if (term.find("color") != std::string::npos || term.find("colour") != std::string::npos)
    return true;
  std::string family = term.substr(0, term.find_first_of("-."));
  for (auto known : kColourFamilies) {
    if (family == known) return true;
  }
  return false;
}

bool isSet(const std::map<std::string, std::string>& environment, const char* name) {
  auto found = environment.find(name);
  return found != environment.end() && !found->second.empty();
}

}  // namespace

GraphicsAdapter terminalAdapter(bool outputIsTerminal,
                                const std::map<std::string, std::string>& environment) {
  auto term = environment.find("TERM");
  if (!outputIsTerminal || term == environment.end() || term->second.empty() ||
      term->second == "dumb") {
    return GraphicsAdapter::none;
  }
  if (isSet(environment, "NO_COLOR")) return GraphicsAdapter::hercules;
  if (isSet(environment, "COLORTERM") || colourTerm(lowered(term->second)))
    return GraphicsAdapter::egaVga;
  return GraphicsAdapter::hercules;
}

TerminalGraphicsDevice::TerminalGraphicsDevice(std::map<std::string, std::string> environment)
    : environment_(std::move(environment)) {}

TerminalGraphicsDevice::~TerminalGraphicsDevice() { restore(); }

GraphicsAdapter TerminalGraphicsDevice::detect() {
  return terminalAdapter(isatty(STDOUT_FILENO) == 1, environment_);
}

void TerminalGraphicsDevice::enter() {
  if (entered_) return;
  catchSignals();
  entered_ = true;
  graphicsShown = 1;
  writeAll(kEnter);
}

void TerminalGraphicsDevice::show(const Framebuffer& framebuffer, const FramePalette& palette) {
  if (!entered_) return;
  auto [columns, rows] = terminalSize();
  writeAll(terminalText(renderQuadrants(framebuffer, palette, columns, rows), palette.colours > 2));
}

void TerminalGraphicsDevice::leave() {
  if (!entered_) return;
  writeAll(kLeave);
  graphicsShown = 0;
  putBackSignalHandlers();
  entered_ = false;
}

void TerminalGraphicsDevice::restore() { leave(); }

}  // namespace talvo
