#include "platform/console/console.h"

#include <algorithm>

namespace talvo {

namespace {
constexpr int kBell = 0x07;
constexpr int kReturn = 0x0D;
constexpr int kLineFeed = 0x0A;

bool movesOrSounds(char c) {
  auto byte = static_cast<std::uint8_t>(c);
  return byte == 0x07 || byte == 0x08 || byte == 0x0A || byte == 0x0D;
}

bool isBackspace(int key) { return key == 0x08 || key == 0x7F; }

// A text that, written where the same text already stands, only writes it again: glyphs
// and at least one that is not a blank. Control bytes move or sound, and blanks are often
// written on purpose to clear, so such writes always go to the transcript.
bool onlyRewrites(std::string_view cp437) {
  bool visible = false;
  for (char c : cp437) {
    auto byte = static_cast<std::uint8_t>(c);
    if (byte == 0x07 || byte == 0x08 || byte == 0x0A || byte == 0x0D) return false;
    visible = visible || (byte != ' ' && byte != 0x00);
  }
  return visible;
}
bool isPrintable(int key) {
  return (key >= 0x20 && key < 0x7F) || (key >= 0x80 && key < kSpecialKey);
}
}  // namespace

Console::Console(ConsoleDevice& device)
    : device_(device), normal_(device.startupAttribute()), screen_(normal_) {}

void Console::clearScreen() { screen_.clearWindow(); }

void Console::gotoXY(int column, int row) { screen_.moveCursor(column, row); }

void Console::write(std::string_view cp437) {
  if (putOnScreen(cp437) || !onlyRewritesLastAsked(cp437)) device_.textWritten(cp437);
  device_.written(screen_);
}

void Console::writeLine(std::string_view cp437) {
  if (repeatsLastLine(cp437)) {
    screen_.newLine();  // the cells are as the line left them; no scroll, as the last time
    if (!lastLine_.onlyRewrites) {
      device_.textWritten(cp437);
      device_.lineEnded();
    }
    device_.written(screen_);
    return;
  }
  const int column = screen_.cursorColumn(), row = screen_.cursorRow();
  bool changed = putOnScreen(cp437);
  const bool scrolled = screen_.newLine();
  changed = scrolled || changed;
  if (changed || !onlyRewritesLastAsked(cp437)) {
    device_.textWritten(cp437);
    device_.lineEnded();
  }
  rememberLine(cp437, column, row, scrolled);
  device_.written(screen_);
}

// A sweep writes its one "WRITING RECORD......" line at the same place a million times.
bool Console::repeatsLastLine(std::string_view cp437) const {
  const WrittenLine& last = lastLine_;
  return last.valid && last.changes == screen_.changes() && last.column == screen_.cursorColumn() &&
         last.row == screen_.cursorRow() && last.attribute == screen_.attribute() &&
         last.window == screen_.window() && std::string_view(last.text) == cp437;
}

void Console::rememberLine(std::string_view cp437, int column, int row, bool scrolled) {
  WrittenLine& last = lastLine_;
  const bool withinTheRow = column + int(cp437.size()) - 1 < screen_.window().right;
  last.valid = !scrolled && withinTheRow && !cp437.empty() &&
               std::none_of(cp437.begin(), cp437.end(), movesOrSounds);
  if (!last.valid) return;
  last.text.assign(cp437);
  last.column = column;
  last.row = row;
  last.attribute = screen_.attribute();
  last.window = screen_.window();
  last.changes = screen_.changes();
  last.onlyRewrites = onlyRewrites(cp437);
}

// A sweep asks this of its one "WRITING RECORD......" line a million times: the answer for
// the text asked last is kept.
bool Console::onlyRewritesLastAsked(std::string_view cp437) {
  if (cp437 != lastAsked_) {
    lastAsked_.assign(cp437);
    lastAnswer_ = onlyRewrites(cp437);
  }
  return lastAnswer_;
}

// Text without a bell goes on the screen a run of glyphs at a time.
bool Console::putOnScreen(std::string_view cp437) {
  if (cp437.find(char(kBell)) == std::string_view::npos) return screen_.write(cp437);
  bool changed = false;
  for (char byte : cp437) {
    if (byte == kBell) device_.bell();
    changed = screen_.put(static_cast<std::uint8_t>(byte)) || changed;
  }
  return changed;
}

void Console::textColor(int colour) {
  Attribute attribute = screen_.attribute();
  attribute.foreground = static_cast<std::uint8_t>(colour & 0x0F);
  attribute.blink = colour > 0x0F;
  screen_.setAttribute(attribute);
}

void Console::textBackground(int colour) {
  Attribute attribute = screen_.attribute();
  attribute.background = static_cast<std::uint8_t>(colour & 0x07);
  screen_.setAttribute(attribute);
}

void Console::normVideo() { screen_.setAttribute(normal_); }

void Console::window(int left, int top, int right, int bottom) {
  screen_.setWindow(TextWindow{left, top, right, bottom});
}

void Console::delay(int milliseconds) {
  present();
  device_.delay(milliseconds);
}

void Console::sound(int hz) { device_.sound(hz); }

void Console::noSound() { device_.noSound(); }

std::optional<int> Console::readKey() {
  present();
  return device_.readKey();
}

std::optional<std::string> Console::readLine() {
  std::string line;
  for (;;) {
    std::optional<int> key = readKey();
    if (!key) return std::nullopt;
    if (*key == kReturn || *key == kLineFeed) {
      if (*key == kReturn) device_.consumeLineFeedAfterReturn();
      device_.textWritten(line);
      screen_.newLine();
      device_.lineEnded();
      return line;
    }
    echoKey(*key, line);
  }
}

void Console::echoKey(int key, std::string& line) {
  if (isBackspace(key)) {
    if (line.empty()) return;
    line.pop_back();
    screen_.eraseBack();
  } else if (isPrintable(key)) {
    line.push_back(static_cast<char>(key));
    screen_.put(static_cast<std::uint8_t>(key));
  }
}

void Console::present() { device_.present(screen_); }

}  // namespace talvo
