/*
 * Decides from the environment alone whether a terminal shows colours. NO_COLOR outranks
 * COLORTERM, and TERM is consulted last; NO_COLOR and COLORTERM count as unset when empty.
 */
#include "platform/terminal/terminal_colours.h"

#include <string_view>

#include "platform/ascii.h"

namespace talvo {

namespace {
constexpr std::array<std::string_view, 20> kColourFamilies{
    "xterm", "screen",    "tmux",  "rxvt",    "linux",  "konsole", "gnome",
    "vte",   "alacritty", "kitty", "foot",    "st",     "putty",   "cygwin",
    "ansi",  "wezterm",   "iterm", "contour", "mlterm", "eterm"};

bool colourTerm(const std::string& term) {
  // Tested before the family, so that "xterm-mono" is refused although "xterm" is a known one.
  if (term.find("mono") != std::string::npos || term.ends_with("-m")) return false;
  if (term.find("color") != std::string::npos || term.find("colour") != std::string::npos)
    return true;
  // Cuts at the first separator: "rxvt-unicode" gives "rxvt", which is known; "vt100" has none,
  // stays whole and is refused.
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

bool terminalShowsColours(const std::map<std::string, std::string>& environment) {
  if (isSet(environment, "NO_COLOR")) return false;
  if (isSet(environment, "COLORTERM")) return true;
  auto term = environment.find("TERM");
  return term != environment.end() && colourTerm(asciiLowered(term->second));
}

}  // namespace talvo
