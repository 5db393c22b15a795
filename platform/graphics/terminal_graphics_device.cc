#include "platform/graphics/terminal_graphics_device.h"

#include <unistd.h>

#include "platform/graphics/picture_format_choice.h"
#include "platform/graphics/terminal_query.h"
#include "platform/terminal/terminal_kind.h"

namespace talvo {

namespace {
constexpr std::string_view kEnter = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
// Switching back restores the cursor and its colours as saved on entering; writing this
// twice does no harm, so a signal in the middle of leave() is safe. It is also what a signal
// writes before the text screen's own restore.
constexpr std::string_view kLeave = "\x1b[0m\x1b[?25h\x1b[?1049l";

// Black around the picture, as the PC's screen edge; the terminal's own background for a
// monochrome picture.
std::string_view clearedScreen(bool colour) {
  return colour ? "\x1b[0;40m\x1b[2J\x1b[0m" : "\x1b[0m\x1b[2J";
}
}  // namespace

GraphicsAdapter terminalAdapter(bool outputIsTerminal,
                                const std::map<std::string, std::string>& environment) {
  switch (terminalKindOf(outputIsTerminal, environment)) {
    case TerminalKind::kNone:
      return GraphicsAdapter::kNone;
    case TerminalKind::kMonochrome:
      return GraphicsAdapter::kHercules;
    case TerminalKind::kColour:
      return GraphicsAdapter::kEgaVga;
  }
  return GraphicsAdapter::kNone;
}

TerminalGraphicsDevice::TerminalGraphicsDevice(TerminalOwner& terminal,
                                               std::map<std::string, std::string> environment,
                                               KeysTyped keysTyped)
    : terminal_(terminal), environment_(std::move(environment)), keysTyped_(std::move(keysTyped)) {}

TerminalGraphicsDevice::~TerminalGraphicsDevice() { restore(); }

GraphicsAdapter TerminalGraphicsDevice::detect() {
  return terminalAdapter(isatty(terminal_.outputFd()) == 1, environment_);
}

void TerminalGraphicsDevice::enter() {
  if (entered_) return;
  entered_ = true;
  terminal_.acquire();
  wasInKeyMode_ = terminal_.inKeyMode();
  terminal_.enterKeyMode();
  terminal_.send(TerminalOwner::Layer::kGraphics, kEnter, kLeave);
  format_ = chooseFormat();
  if (!canBeDrawn(format_)) format_ = PictureFormat::kSymbols;
  seenPictureLosses_ = terminal_.pictureLosses();
  terminal_.setRefresh(TerminalOwner::Layer::kGraphics, [this] {
    if (!terminal_.inForeground()) return;  // a background job: the terminal is the shell's
    bool lost = seenPictureLosses_ != terminal_.pictureLosses();
    if (lastFrame_ && (lost || frameWaiting_)) draw(lost);
  });
}

// Asks the terminal only when the environment leaves the choice open and the keyboard is
// the terminal too (keys are read without echo meanwhile); keys typed then go on to the
// program's key input.
PictureFormat TerminalGraphicsDevice::chooseFormat() {
  answered_ = true;
  if (auto settled = pictureFormatFromEnvironment(environment_)) return *settled;
  if (!terminal_.inputIsTerminal()) return PictureFormat::kSymbols;
  terminal_.send(TerminalOwner::Layer::kGraphics, kTerminalQueries, kLeave);
  TerminalAnswers answers = awaitTerminalAnswers(terminal_.inputFd());
  answered_ = answers.answered;
  handOnTypedKeys(answers.typed);
  return pictureFormatFromAnswers(answers);
}

void TerminalGraphicsDevice::handOnTypedKeys(const std::string& typed) {
  if (!typed.empty() && keysTyped_) keysTyped_(typed);
}

void TerminalGraphicsDevice::show(const Framebuffer& framebuffer, const FramePalette& palette) {
  if (!entered_) return;
  lastFrame_.emplace(framebuffer);
  lastPalette_ = palette;
  frameWaiting_ = true;
}

// The screen is cleared only when the picture moves or is drawn anew in full; a new frame
// at the same place simply covers the last one.
void TerminalGraphicsDevice::draw(bool anew) {
  seenPictureLosses_ = terminal_.pictureLosses();
  frameWaiting_ = false;
  TerminalSize size = terminal_.size();
  PictureArea area =
      pictureAreaFor(size.columns, size.rows, size.cellWidth, size.cellHeight, format_);
  std::string out;
  if (anew) out = kEnter;  // after a stop the shell had the normal screen
  if (anew || !drawnArea_ || !(*drawnArea_ == area)) out += clearedScreen(lastPalette_.colours > 2);
  out += terminalPicture(*lastFrame_, lastPalette_, format_, area);
  terminal_.send(TerminalOwner::Layer::kGraphics, out, kLeave);
  drawnArea_ = area;
}

// A terminal that did not answer in time may have answered since: such a late answer is
// taken out of the input, so it never reaches the program or the shell as keys.
void TerminalGraphicsDevice::leave() {
  if (!entered_) return;
  terminal_.setRefresh(TerminalOwner::Layer::kGraphics, {});
  // A background job left graphics when it stopped; the terminal is the shell's now.
  terminal_.send(TerminalOwner::Layer::kGraphics,
                 terminal_.inForeground() ? kLeave : std::string_view(), {});
  if (!answered_) handOnTypedKeys(awaitTerminalAnswers(terminal_.inputFd(), 0).typed);
  if (!wasInKeyMode_) terminal_.leaveKeyMode();
  terminal_.release();
  entered_ = false;
  lastFrame_.reset();
  drawnArea_.reset();
}

void TerminalGraphicsDevice::restore() { leave(); }

}  // namespace talvo
