#include "platform/terminal/terminal_kind.h"

#include <array>
#include <string_view>

#include "platform/ascii.h"

extern char** environ;

namespace talvo {

namespace {
constexpr std::array<std::string_view, 20> kColourFamilies{
    "xterm", "screen",    "tmux",  "rxvt",    "linux",  "konsole", "gnome",
    "vte",   "alacritty", "kitty", "foot",    "st",     "putty",   "cygwin",
    "ansi",  "wezterm",   "iterm", "contour", "mlterm", "eterm"};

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

std::string valueOf(const Environment& environment, const char* name) {
  auto found = environment.find(name);
  return found == environment.end() ? std::string() : found->second;
}
}  // namespace

// TERM unset counts as "dumb": without it nothing says the terminal understands the
// cursor and colour sequences the screen is drawn with, so it gets the plain lines a pipe
// gets. An empty TERM is taken as unset, as an empty NO_COLOR or COLORTERM is.
TerminalKind terminalKindOf(bool isATerminal, const Environment& environment) {
  std::string term = valueOf(environment, "TERM");
  if (!isATerminal || term.empty() || term == "dumb") return TerminalKind::kNone;
  if (!valueOf(environment, "NO_COLOR").empty()) return TerminalKind::kMonochrome;
  if (!valueOf(environment, "COLORTERM").empty()) return TerminalKind::kColour;
  return colourTerm(asciiLowered(term)) ? TerminalKind::kColour : TerminalKind::kMonochrome;
}

Environment environmentOfThisProcess() {
  Environment variables;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view text(*entry);
    auto equals = text.find('=');
    if (equals != std::string_view::npos)
      variables.emplace(text.substr(0, equals), text.substr(equals + 1));
  }
  return variables;
}

}  // namespace talvo
