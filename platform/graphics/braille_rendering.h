#pragma once
// A 2-colour framebuffer as Braille characters: each character cell shows two by four dots,
// in the terminal's own colours. A dot is lit when any pixel under it is lit, so thin
// strokes stay visible; four rows of dots to a line keep small letters legible where
// quadrant blocks, two rows to a line, run them together.

#include <string>

#include "platform/graphics/framebuffer.h"

namespace talvo {

// The UTF-8 character of a dot pattern (bit 0 the upper left dot, in Unicode's order); a
// space for none.
std::string brailleCharacter(int dots);
// The framebuffer scaled to columns x rows character cells, with its top left at column,
// row (1-based): cursor to the start of each row, then its cells.
std::string brailleText(const Framebuffer& framebuffer, int columns, int rows, int column, int row);

}  // namespace talvo
