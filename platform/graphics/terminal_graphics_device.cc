#include "platform/graphics/terminal_graphics_device.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <string_view>

#include "platform/graphics/picture_format_choice.h"
#include "platform/graphics/terminal_query.h"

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

// The terminal's size in cells and, when it tells, of a cell in pixels (else 0).
struct TerminalSize {
  int columns = 80;
  int rows = 25;
  int cellWidth = 0;
  int cellHeight = 0;
};

TerminalSize terminalSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
    return {};
  return {size.ws_col, size.ws_row, size.ws_xpixel / size.ws_col, size.ws_ypixel / size.ws_row};
}

// Black around the picture, as the PC's screen edge; the terminal's own background for a
// monochrome picture.
std::string clearedScreen(bool colour) {
  return colour ? "\x1b[0;40m\x1b[2J\x1b[0m" : "\x1b[0m\x1b[2J";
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

TerminalGraphicsDevice::TerminalGraphicsDevice(std::map<std::string, std::string> environment,
                                               KeysTyped keysTyped)
    : environment_(std::move(environment)), keysTyped_(std::move(keysTyped)) {}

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
  format_ = chooseFormat();
}

// Asks the terminal only when the environment leaves the choice open and the keyboard is
// the terminal too; keys typed meanwhile go on to the program's key input.
PictureFormat TerminalGraphicsDevice::chooseFormat() {
  if (auto settled = pictureFormatFromEnvironment(environment_)) return *settled;
  if (isatty(STDIN_FILENO) != 1) return PictureFormat::symbols;
  TerminalAnswers answers = queryTerminal(STDIN_FILENO, STDOUT_FILENO);
  if (!answers.typed.empty() && keysTyped_) keysTyped_(answers.typed);
  return pictureFormatFromAnswers(answers);
}

void TerminalGraphicsDevice::show(const Framebuffer& framebuffer, const FramePalette& palette) {
  if (!entered_) return;
  lastFrame_.emplace(framebuffer);
  lastPalette_ = palette;
  draw(false);
}

void TerminalGraphicsDevice::redraw() {
  if (entered_ && lastFrame_) draw(true);
}

// The screen is cleared only when the picture moves or is drawn anew in full; a new frame
// at the same place simply covers the last one.
void TerminalGraphicsDevice::draw(bool anew) {
  TerminalSize size = terminalSize();
  PictureArea area =
      pictureAreaFor(size.columns, size.rows, size.cellWidth, size.cellHeight, format_);
  std::string out;
  if (anew || !drawnArea_ || !(*drawnArea_ == area)) out = clearedScreen(lastPalette_.colours > 2);
  out += terminalPicture(*lastFrame_, lastPalette_, format_, area);
  writeAll(out);
  drawnArea_ = area;
}

void TerminalGraphicsDevice::leave() {
  if (!entered_) return;
  writeAll(kLeave);
  graphicsShown = 0;
  putBackSignalHandlers();
  entered_ = false;
  lastFrame_.reset();
  drawnArea_.reset();
}

void TerminalGraphicsDevice::restore() { leave(); }

}  // namespace talvo
