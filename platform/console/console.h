#pragma once
// The text console of the DOS programs: a virtual screen written through CRT-like calls and
// shown by a ConsoleDevice. Colours as the system numbers them: text colour n is foreground
// n mod 16, blinking when n >= 16; background 0-7.

#include <optional>
#include <string>
#include <string_view>

#include "platform/console/console_device.h"
#include "platform/console/virtual_screen.h"

namespace talvo {

class Console {
 public:
  // Takes the device's start-up attribute as the normal attribute.
  explicit Console(ConsoleDevice& device);

  void clearScreen();                // clears the current window
  void gotoXY(int column, int row);  // within the current window, 1-based
  // With wrap and scroll. A write that leaves the screen as it was (the same text at the same
  // place) is shown but left out of the transcript, so a log says each thing once.
  void write(std::string_view cp437);
  void writeLine(std::string_view cp437 = {});  // write, then a line end
  void textColor(int colour);
  void textBackground(int colour);
  void normVideo();                                       // back to the normal attribute
  void window(int left, int top, int right, int bottom);  // whole-screen columns and rows
  void delay(int milliseconds);                           // shows the screen first
  void sound(int hz);
  void noSound();
  // One key press, no echo; nullopt at the end of input.
  std::optional<int> readKey();
  // A typed line with echo in the current window, ended by Enter (CR or LF), Backspace
  // (0x08 or 0x7F) erasing; other control bytes and special keys are ignored. The line, once
  // ended, goes to the transcript with its line end. nullopt when input ends before the line.
  std::optional<std::string> readLine();
  // Shows the screen now (the top of each program calls it before it returns).
  void present();

  const VirtualScreen& screen() const { return screen_; }

 private:
  void echoKey(int key, std::string& line);
  bool putOnScreen(std::string_view cp437);  // true when the screen changed
  bool onlyRewritesLastAsked(std::string_view cp437);
  bool repeatsLastLine(std::string_view cp437) const;
  void rememberLine(std::string_view cp437, int column, int row, bool scrolled);

  // The last writeLine that put only glyphs within one row and did not scroll: where it
  // started and the screen as it left it. The same line from the same place onto that
  // screen changes no cell, so it costs one comparison.
  struct WrittenLine {
    std::string text;
    int column = 0, row = 0;
    Attribute attribute;
    TextWindow window;
    std::uint64_t changes = 0;  // the screen's count of changes right after it
    bool valid = false;
    bool onlyRewrites = false;  // the transcript's answer for the text
  };

  ConsoleDevice& device_;
  Attribute normal_;
  VirtualScreen screen_;
  std::string lastAsked_;  // the text onlyRewritesLastAsked answered last, and its answer
  bool lastAnswer_ = false;
  WrittenLine lastLine_;
};

}  // namespace talvo
