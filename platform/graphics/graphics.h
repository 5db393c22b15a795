#pragma once
// The graphics layer of the title screen: the few BGI-style operations it calls, under
// their BGI names, over a framebuffer that a GraphicsDevice shows. Nothing more.
//
// Errors work as in the BGI: an operation that fails records a negative code, which
// GraphResult hands out once (and then reports kGraphOk again) and GraphErrorMsg puts in
// words. RegisterBGIfont also returns the code on failure.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace talvo {

// Arguments the title passes, by their BGI names.
inline constexpr int Detect = 0;       // InitGraph: detect the adapter and choose its mode
inline constexpr int CenterText = 1;   // SetTextJustify, both directions
inline constexpr int TriplexFont = 1;  // SetTextStyle
inline constexpr int HorizDir = 0;     // SetTextStyle

// Our other justification values, and the numbers of the layer's two drivers (see
// graphics_modes.h).
inline constexpr int LeftText = 0;
inline constexpr int RightText = 2;
inline constexpr int TopText = 2;
inline constexpr int BottomText = 0;
inline constexpr int kEgaVgaDriver = 3;
inline constexpr int kHercDriver = 4;

enum GraphError : int {
  kGraphOk = 0,
  kGraphNotDetected = -2,      // no adapter: no terminal to draw on
  kGraphInvalidDriver = -4,    // InitGraph with a driver the layer does not have
  kGraphInvalidFont = -5,      // a font image failed its checks
  kGraphFontMissing = -6,      // SetTextStyle with a font that was not registered
  kGraphInvalidMode = -7,      // InitGraph with a mode the driver does not have
  kGraphInvalidArgument = -8,  // a direction, size or justification the layer lacks
};

class Graphics {
 public:
  virtual ~Graphics() = default;

  // Checks a stroked font image and makes its font available. The image must stay in
  // memory while the layer is used. Returns the font number, or a negative GraphError.
  virtual int RegisterBGIfont(std::span<const std::uint8_t> image) = 0;
  // The code of the last failure since the previous call, then kGraphOk again.
  virtual int GraphResult() = 0;
  virtual std::string GraphErrorMsg(int errorCode) = 0;
  // Enters graphics. With driver Detect the adapter is detected and driver and mode
  // receive the choice; on failure driver receives the negative code. The drivers are
  // built into the layer: driverPath names where others would be loaded from, and this
  // layer loads none.
  virtual void InitGraph(int& driver, int& mode, const std::string& driverPath) = 0;
  // Largest row and column of the mode in use; 0 outside graphics.
  virtual std::uint16_t GetMaxY() = 0;
  virtual std::uint16_t GetMaxX() = 0;
  virtual void SetTextJustify(int horizontal, int vertical) = 0;
  // font is a registered font number, size 4 its design size (others scale by size / 4).
  virtual void SetTextStyle(int font, int direction, int size) = 0;
  virtual void SetBkColor(int colour) = 0;  // palette index shown for background pixels
  virtual void SetColor(int colour) = 0;    // palette index of drawing
  // Draws text at (x, y) under the justification; outside graphics nothing happens.
  virtual void OutTextXY(int x, int y, std::string_view text) = 0;
  // Leaves graphics and gives the text screen back; nothing when not in graphics.
  virtual void CloseGraph() = 0;
};

}  // namespace talvo
