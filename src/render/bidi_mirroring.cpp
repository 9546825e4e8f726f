#include "render/bidi_mirroring.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora::render {
void mirror_line(text::TextLine& line, MirrorScratch& scratch) {
  const float axis = 2 * line.x + line.width;
  std::vector<text::GlyphRun>& runs = line.runs;
  const std::size_t n = runs.size();
  std::vector<text::DirectionClass>& classes = scratch.classes;
  classes.resize(n);
  for (std::size_t i = 0; i < n; ++i) classes[i] = text::text_direction_class(runs[i].text);
  // Whether the nearest classed run after each run is left-to-right.
  std::vector<bool>& ltr_after = scratch.ltr_after;
  ltr_after.assign(n, false);
  for (std::size_t i = n, seen = 2; i-- > 0;) {
    ltr_after[i] = seen == 0;
    if (classes[i] != text::DirectionClass::Neutral) seen = static_cast<std::size_t>(classes[i]);
  }
  std::vector<bool>& island = scratch.island;
  island.assign(n, false);
  bool ltr_before = false;
  for (std::size_t i = 0; i < n; ++i) {
    island[i] = classes[i] == text::DirectionClass::Ltr ||
                (classes[i] == text::DirectionClass::Neutral && ltr_before && ltr_after[i]);
    if (classes[i] != text::DirectionClass::Neutral) ltr_before = classes[i] == text::DirectionClass::Ltr;
  }

  // The shift of each island run; mirrored runs have none.
  std::vector<float>& shift = scratch.shift;
  shift.assign(n, 0.0f);
  for (std::size_t i = 0; i < n;) {
    if (!island[i]) {
      text::GlyphRun& run = runs[i];
      run.x = axis - run.x - run.width;
      for (text::PositionedGlyph& g : run.glyphs) g.x = axis - g.x - g.advance;
      ++i;
      continue;
    }
    std::size_t end = i;
    float block_x = INFINITY;
    for (; end < n && island[end]; ++end) block_x = std::min(block_x, axis - runs[end].x - runs[end].width);
    for (std::size_t k = i; k < end; ++k) {
      shift[k] = block_x - runs[k].x;
      runs[k].x = block_x;
      for (text::PositionedGlyph& g : runs[k].glyphs) g.x += shift[k];
      block_x += runs[k].width;
    }
    i = end;
  }

  std::size_t k = 0;
  for (text::CaretStop& stop : line.caret_stops) {
    const std::uint32_t p = stop.position;
    while (k + 1 < n && runs[k].end <= p) ++k;
    const bool inside = k < n && runs[k].start <= p && (p < runs[k].end || (k + 1 == n && p == runs[k].end));
    if (inside && island[k]) {
      stop.x += shift[k];
    } else {
      stop.x = axis - stop.x;
    }
  }
}

}  // namespace velmora::render
