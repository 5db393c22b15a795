#pragma once
// Where the console's output goes and its input comes from: the terminal, a transcript on
// a pipe, or a recording double in tests. The Console keeps the screen; a device only shows
// it, keeps time and reads keys.

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/console/virtual_screen.h"

namespace talvo {

// A key press: a byte, or one of these for a special key that arrived as a sequence.
inline constexpr int kSpecialKey = 0x100;

class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;

  // The attribute in force when the program started: the normal attribute.
  virtual Attribute startupAttribute() = 0;
  // The bytes of a write, in order, as written (the transcript view).
  virtual void textWritten(std::string_view cp437Bytes) = 0;
  // A line end written by the program.
  virtual void lineEnded() = 0;
  // Shows the screen as it is now; called before every delay, key read and at exit.
  virtual void present(const VirtualScreen& screen) = 0;
  // The program wrote on the screen: a device may show it now, so that the screen follows a
  // long piece of work between waits.
  virtual void written(const VirtualScreen&) {}
  // The bell byte 0x07 was written.
  virtual void bell() = 0;
  // Waits ms milliseconds (a virtual clock in tests).
  virtual void delay(int milliseconds) = 0;
  // Starts a tone of hz and stops it.
  virtual void sound(int hz) = 0;
  virtual void noSound() = 0;
  // Reads one key press without echo; nullopt at the end of input.
  virtual std::optional<int> readKey() = 0;
  // A typed line was ended by CR: where one Enter may arrive as CR LF (input that is not a
  // terminal), a line feed directly after it belongs to the same Enter and is consumed.
  virtual void consumeLineFeedAfterReturn() {}
  // Keys that someone else read from the keyboard (the graphics layer, while it asked the
  // terminal what it shows): they follow the keys read already and come before any key
  // still to be read.
  virtual void keysTypedAhead(std::string_view) {}
  // Gives the terminal back as it was found; safe to call more than once.
  virtual void restore() = 0;
};

}  // namespace talvo
