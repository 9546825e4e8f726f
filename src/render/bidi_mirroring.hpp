#pragma once
// Right-to-left lines: a line laid out from the left is turned round inside
// its box, left-to-right stretches kept in reading order.
#include "text/text_line.hpp"

namespace velmora::render {

// Mirrors a right-to-left line inside its box: runs of right-to-left or
// neutral text are mirrored glyph by glyph, while each stretch of
// left-to-right runs (neutral runs between two of them included) moves as a
// block and keeps its reading order.
void mirror_line(text::TextLine& line);

}  // namespace velmora::render
