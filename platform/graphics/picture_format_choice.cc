/*
 * Settles the picture format in up to two steps: from the environment alone, then, if that leaves
 * it open, from the terminal's answers. In both functions the first test that matches wins, so
 * their order is the order of preference.
 */
#include "platform/graphics/picture_format_choice.h"

namespace talvo {

namespace {

// A missing variable reads as an empty string, the same as one set to nothing.
std::string valueOf(const std::map<std::string, std::string>& environment, const char* name) {
  auto found = environment.find(name);
  return found == environment.end() ? std::string() : found->second;
}

std::optional<PictureFormat> chosenByHand(const std::string& value) {
  if (value == "sixel") return PictureFormat::kSixel;
  if (value == "kitty") return PictureFormat::kKitty;
  if (value == "iterm2") return PictureFormat::kIterm2;
  if (value == "symbols") return PictureFormat::kSymbols;
  return std::nullopt;  // unset or unknown: chosen as if unset
}

bool startsWith(const std::string& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::optional<PictureFormat> pictureFormatFromEnvironment(
    const std::map<std::string, std::string>& environment) {
  // Comes first so that a choice by hand holds even inside tmux.
  if (auto chosen = chosenByHand(valueOf(environment, kTitleOutputVariable))) return chosen;
  std::string term = valueOf(environment, "TERM");
  // Multiplexers answer for themselves and pass no images on; the Linux console has none.
  if (!valueOf(environment, "TMUX").empty() || startsWith(term, "tmux") ||
      startsWith(term, "screen") || term == "linux") {
    return PictureFormat::kSymbols;
  }
  // Tested after the multiplexers, so tmux inside iTerm2 still gets symbols.
  if (valueOf(environment, "TERM_PROGRAM") == "iTerm.app") return PictureFormat::kIterm2;
  return std::nullopt;
}

PictureFormat pictureFormatFromAnswers(const TerminalAnswers& answers) {
  if (answers.kitty) return PictureFormat::kKitty;
  if (answers.sixel) return PictureFormat::kSixel;
  return PictureFormat::kSymbols;
}

}  // namespace talvo
