#include "platform/graphics/terminal_query.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace talvo {

namespace {

// The end of an answer that starts at input[at], or npos when none starts there (or it is
// cut off). Device attributes: ESC [ ? digits and ';' ... c. Kitty: ESC _ G ... ESC \.
std::size_t deviceAttributesEnd(std::string_view input, std::size_t at) {
  if (input.substr(at, 3) != "\x1b[?") return std::string_view::npos;
  for (std::size_t i = at + 3; i < input.size(); ++i) {
    char c = input[i];
    if (c == 'c') return i + 1;
    if ((c < '0' || c > '9') && c != ';') return std::string_view::npos;
  }
  return std::string_view::npos;
}

std::size_t kittyAnswerEnd(std::string_view input, std::size_t at) {
  if (input.substr(at, 3) != "\x1b_G") return std::string_view::npos;
  std::size_t end = input.find("\x1b\\", at + 3);
  return end == std::string_view::npos ? end : end + 2;
}

bool hasAttribute(std::string_view answer, std::string_view attribute) {
  std::string_view list = answer.substr(3, answer.size() - 4);  // between "ESC [ ?" and 'c'
  while (!list.empty()) {
    std::size_t end = list.find(';');
    if (list.substr(0, end) == attribute) return true;
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace

TerminalAnswers sortTerminalInput(std::string_view input) {
  TerminalAnswers answers;
  for (std::size_t at = 0; at < input.size();) {
    if (std::size_t end = deviceAttributesEnd(input, at); end != std::string_view::npos) {
      answers.answered = true;
      answers.sixel = answers.sixel || hasAttribute(input.substr(at, end - at), "4");
      at = end;
    } else if (std::size_t kitty = kittyAnswerEnd(input, at); kitty != std::string_view::npos) {
      // "OK" as the answer's message; an error message means no kitty graphics.
      answers.kitty =
          answers.kitty || input.substr(at, kitty - at).find(";OK\x1b") != std::string_view::npos;
      at = kitty;
    } else {
      answers.typed += input[at++];
    }
  }
  return answers;
}

TerminalAnswers awaitTerminalAnswers(int inputFd, int timeoutMilliseconds) {
  std::string input;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  while (!sortTerminalInput(input).answered) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // With no time left, what has arrived already is still taken.
    pollfd ready{inputFd, POLLIN, 0};
    int polled = ::poll(&ready, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) break;
    char chunk[256];
    ssize_t got = ::read(inputFd, chunk, sizeof chunk);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;
    input.append(chunk, static_cast<std::size_t>(got));
  }
  return sortTerminalInput(input);
}

}  // namespace talvo
