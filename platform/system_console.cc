#include "platform/system_console.h"

#include <cstdio>

namespace talvo {

namespace {
// Placeholder until the console lands: plain text on standard output.
class PlainDevice : public ConsoleDevice {
 public:
  Attribute startupAttribute() override { return {}; }
  void textWritten(std::string_view bytes) override { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }
  void lineEnded() override { std::fputc('\n', stdout); }
  void present(const VirtualScreen&) override { std::fflush(stdout); }
  void bell() override {}
  void delay(int) override {}
  void sound(int) override {}
  void noSound() override {}
  std::optional<int> readKey() override { return std::nullopt; }
  bool interactive() const override { return false; }
  void restore() override { std::fflush(stdout); }
};
}  // namespace

std::unique_ptr<ConsoleDevice> makeSystemConsoleDevice() { return std::make_unique<PlainDevice>(); }

}  // namespace talvo
