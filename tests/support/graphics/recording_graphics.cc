/*
 * Each override first appends a line of text to calls_, then passes the call to inner_ when there
 * is one, so a call that fails further down is still on record. Without an inner layer the queries
 * answer from maxX_, maxY_ and fixed replies, and the setting and drawing calls do nothing more.
 * textCalls picks its lines out of the same record by their opening text.
 */
#include "tests/support/graphics/recording_graphics.h"

namespace talvo::testing {

namespace {
// Joined by commas without spaces: {319, 219} gives "319,219". A comma goes in only once text
// holds something, so none comes before the first value.
std::string arguments(std::initializer_list<int> values) {
  std::string text;
  for (int value : values) {
    if (!text.empty()) text += ',';
    text += std::to_string(value);
  }
  return text;
}
}  // namespace

std::vector<std::string> RecordingGraphics::textCalls() const {
  std::vector<std::string> texts;
  for (const auto& call : calls_) {
    if (call.starts_with("OutTextXY(")) texts.push_back(call);
  }
  return texts;
}

int RecordingGraphics::RegisterBGIfont(std::span<const std::uint8_t> image) {
  record("RegisterBGIfont(" + std::to_string(image.size()) + " bytes)");
  return inner_ ? inner_->RegisterBGIfont(image) : 0;
}

int RecordingGraphics::GraphResult() {
  record("GraphResult()");
  return inner_ ? inner_->GraphResult() : kGraphOk;
}

std::string RecordingGraphics::GraphErrorMsg(int errorCode) {
  record("GraphErrorMsg(" + std::to_string(errorCode) + ")");
  return inner_ ? inner_->GraphErrorMsg(errorCode) : "error " + std::to_string(errorCode);
}

// The line shows driver and mode as they came in, because it is built before the inner layer can
// change them through the references.
void RecordingGraphics::InitGraph(int& driver, int& mode, const std::string& driverPath) {
  record("InitGraph(" + arguments({driver, mode}) + ",\"" + driverPath + "\")");
  if (inner_) inner_->InitGraph(driver, mode, driverPath);
}

std::uint16_t RecordingGraphics::GetMaxY() {
  record("GetMaxY()");
  return inner_ ? inner_->GetMaxY() : maxY_;
}

std::uint16_t RecordingGraphics::GetMaxX() {
  record("GetMaxX()");
  return inner_ ? inner_->GetMaxX() : maxX_;
}

void RecordingGraphics::SetTextJustify(int horizontal, int vertical) {
  record("SetTextJustify(" + arguments({horizontal, vertical}) + ")");
  if (inner_) inner_->SetTextJustify(horizontal, vertical);
}

void RecordingGraphics::SetTextStyle(int font, int direction, int size) {
  record("SetTextStyle(" + arguments({font, direction, size}) + ")");
  if (inner_) inner_->SetTextStyle(font, direction, size);
}

void RecordingGraphics::SetBkColor(int colour) {
  record("SetBkColor(" + std::to_string(colour) + ")");
  if (inner_) inner_->SetBkColor(colour);
}

void RecordingGraphics::SetColor(int colour) {
  record("SetColor(" + std::to_string(colour) + ")");
  if (inner_) inner_->SetColor(colour);
}

void RecordingGraphics::OutTextXY(int x, int y, std::string_view text) {
  record("OutTextXY(" + arguments({x, y}) + "," + std::string(text) + ")");
  if (inner_) inner_->OutTextXY(x, y, text);
}

void RecordingGraphics::CloseGraph() {
  record("CloseGraph()");
  if (inner_) inner_->CloseGraph();
}

}  // namespace talvo::testing
