/*
 * Passes text, sound, delays and key reads straight to a ConsoleDevice, and keeps a VirtualScreen,
 * started in the device's start-up attribute, for clearing and cursor moves.
 */
#include "platform/console.h"

namespace talvo {

// Placeholder until the console lands.
Console::Console(ConsoleDevice& device)
    : device_(device), normal_(device.startupAttribute()), screen_(normal_) {}
void Console::clearScreen() { screen_.clearWindow(); }
void Console::gotoXY(int column, int row) { screen_.moveCursor(column, row); }
void Console::write(std::string_view cp437) { device_.textWritten(cp437); }
// The text goes out before its line end, so the device receives both in order.
void Console::writeLine(std::string_view cp437) { write(cp437); device_.lineEnded(); }
void Console::textColor(int) {}
void Console::textBackground(int) {}
void Console::normVideo() {}
void Console::window(int, int, int, int) {}
// Presents first, so the current screen is visible during the wait.
void Console::delay(int milliseconds) { device_.present(screen_); device_.delay(milliseconds); }
void Console::sound(int hz) { device_.sound(hz); }
void Console::noSound() { device_.noSound(); }
std::optional<int> Console::readKey() { return device_.readKey(); }
std::optional<std::string> Console::readLine() { return std::nullopt; }
void Console::present() { device_.present(screen_); }

}  // namespace talvo
