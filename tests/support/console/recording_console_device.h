#pragma once
// The console's test double: a virtual clock that records delays and tones instead of
// waiting, the transcript of what was written, scripted key presses, and the screens shown.

#include <optional>
#include <string>
#include <vector>

#include "platform/console/console_device.h"

namespace talvo::testing {

class RecordingConsoleDevice : public ConsoleDevice {
 public:
  explicit RecordingConsoleDevice(Attribute startup = {});

  // Key presses to hand out, one byte each, in order; then the end of input.
  void queueKeys(const std::string& bytes);
  // What a transcript device would have written, as UTF-8.
  const std::string& transcript() const { return transcript_; }
  const std::vector<int>& delays() const { return delays_; }  // in milliseconds, in order
  const std::vector<int>& tones() const { return tones_; }    // in hertz, in order
  int elapsedMilliseconds() const;
  int bells() const { return bells_; }
  int presents() const { return presents_; }
  // The screen as last shown (at the last delay, key read or present); nullopt before.
  const std::optional<VirtualScreen>& lastPresented() const { return lastPresented_; }
  // Scripted key presses not read yet.
  std::size_t keysLeft() const { return keys_.size() - nextKey_; }

  Attribute startupAttribute() override { return startup_; }
  void textWritten(std::string_view cp437Bytes) override;
  void lineEnded() override;
  void present(const VirtualScreen& screen) override;
  void bell() override { ++bells_; }
  void delay(int milliseconds) override { delays_.push_back(milliseconds); }
  void sound(int hz) override { tones_.push_back(hz); }
  void noSound() override {}
  std::optional<int> readKey() override;
  void consumeLineFeedAfterReturn() override;
  void restore() override {}

 private:
  Attribute startup_;
  std::string keys_;
  std::size_t nextKey_ = 0;
  std::string transcript_;
  std::vector<int> delays_;
  std::vector<int> tones_;
  int bells_ = 0;
  int presents_ = 0;
  std::optional<VirtualScreen> lastPresented_;
};

}  // namespace talvo::testing
