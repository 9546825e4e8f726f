#pragma once
// Right-to-left lines: a line laid out from the left is turned round inside
// its box, left-to-right stretches kept in reading order.
#include <vector>

#include "text/text_line.hpp"
#include "text/unicode_properties.hpp"

namespace velmora::render {

// The per-run lists of mirror_line, kept from line to line.
struct MirrorScratch {
  std::vector<text::DirectionClass> classes;
  std::vector<bool> ltr_after;
  std::vector<bool> island;
  std::vector<float> shift;
};

// Mirrors a right-to-left line inside its box: runs of right-to-left or
// neutral text are mirrored glyph by glyph, while each stretch of
// left-to-right runs (neutral runs between two of them included) moves as a
// block and keeps its reading order.
void mirror_line(text::TextLine& line, MirrorScratch& scratch);

}  // namespace velmora::render
