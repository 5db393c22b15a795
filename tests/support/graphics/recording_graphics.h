#pragma once
// The graphics layer's test double: records every call with its arguments, in order.
// On its own it accepts every image and acts as an adapter in a mode of the given largest
// column and row; wrapped around a real layer it forwards every call and records it.

#include <string>
#include <vector>

#include "platform/graphics/graphics.h"

namespace talvo::testing {

class RecordingGraphics : public Graphics {
 public:
  explicit RecordingGraphics(Graphics* inner = nullptr) : inner_(inner) {}

  void setMode(std::uint16_t maxX, std::uint16_t maxY) { maxX_ = maxX, maxY_ = maxY; }
  // Every call as "Name(arguments)", e.g. "OutTextXY(319,219,G T)".
  const std::vector<std::string>& calls() const { return calls_; }
  // Only the OutTextXY calls.
  std::vector<std::string> textCalls() const;

  int RegisterBGIfont(std::span<const std::uint8_t> image) override;
  int GraphResult() override;
  std::string GraphErrorMsg(int errorCode) override;
  void InitGraph(int& driver, int& mode, const std::string& driverPath) override;
  std::uint16_t GetMaxY() override;
  std::uint16_t GetMaxX() override;
  void SetTextJustify(int horizontal, int vertical) override;
  void SetTextStyle(int font, int direction, int size) override;
  void SetBkColor(int colour) override;
  void SetColor(int colour) override;
  void OutTextXY(int x, int y, std::string_view text) override;
  void CloseGraph() override;

 private:
  void record(std::string call) { calls_.push_back(std::move(call)); }

  Graphics* inner_;
  std::uint16_t maxX_ = 639;
  std::uint16_t maxY_ = 479;
  std::vector<std::string> calls_;
};

}  // namespace talvo::testing
