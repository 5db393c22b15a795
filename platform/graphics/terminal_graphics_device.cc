#include "platform/graphics/terminal_graphics_device.h"

#include <unistd.h>

#include <string_view>

#include "platform/console/terminal_colours.h"
#include "platform/graphics/quadrant_rendering.h"

namespace talvo {

namespace {
constexpr std::string_view kEnter = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
// Switching back restores the cursor and its colours as saved on entering; writing this
// twice does no harm, so a signal in the middle of leave() is safe. It is also what a signal
// writes before the text screen's own restore.
constexpr std::string_view kLeave = "\x1b[0m\x1b[?25h\x1b[?1049l";
}  // namespace

GraphicsAdapter terminalAdapter(bool outputIsTerminal,
                                const std::map<std::string, std::string>& environment) {
  auto term = environment.find("TERM");
  if (!outputIsTerminal || term == environment.end() || term->second.empty() ||
      term->second == "dumb") {
    return GraphicsAdapter::none;
  }
  return terminalShowsColours(environment) ? GraphicsAdapter::egaVga : GraphicsAdapter::hercules;
}

TerminalGraphicsDevice::TerminalGraphicsDevice(TerminalOwner& terminal,
                                               std::map<std::string, std::string> environment)
    : terminal_(terminal), environment_(std::move(environment)) {}

TerminalGraphicsDevice::~TerminalGraphicsDevice() { restore(); }

GraphicsAdapter TerminalGraphicsDevice::detect() {
  return terminalAdapter(isatty(terminal_.outputFd()) == 1, environment_);
}

void TerminalGraphicsDevice::enter() {
  if (entered_) return;
  entered_ = true;
  terminal_.acquire();
  terminal_.send(TerminalOwner::Layer::graphics, kEnter, kLeave);
}

void TerminalGraphicsDevice::show(const Framebuffer& framebuffer, const FramePalette& palette) {
  if (!entered_) return;
  TerminalSize size = terminal_.size();
  std::string frame = terminalText(renderQuadrants(framebuffer, palette, size.columns, size.rows),
                                   palette.colours > 2);
  terminal_.send(TerminalOwner::Layer::graphics, frame, kLeave);
}

void TerminalGraphicsDevice::leave() {
  if (!entered_) return;
  terminal_.send(TerminalOwner::Layer::graphics, kLeave, {});
  terminal_.release();
  entered_ = false;
}

void TerminalGraphicsDevice::restore() { leave(); }

}  // namespace talvo
