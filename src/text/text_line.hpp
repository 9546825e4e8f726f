#pragma once
// The laid-out lines of a text body: each line's box and baseline, its glyph
// runs with absolute glyph positions, and its caret stops. Offsets are UTF-16
// story offsets; lengths are pixels.
#include <cstdint>
#include <string>
#include <vector>

#include "text/shaping_cache.hpp"

namespace velmora::text {

// A glyph of a cluster. Inside a shaped cluster, x is the pen within the
// cluster; inside a line's glyph run, x is absolute and y_offset is the
// absolute baseline of the glyph (shift included).
struct PositionedGlyph {
  std::uint32_t glyph_id = 0;
  std::uint32_t cluster = 0;  // UTF-16 start of the glyph's cluster
  float x = 0;
  float advance = 0;
  float x_offset = 0;
  float y_offset = 0;

  bool operator==(const PositionedGlyph&) const = default;
};

struct GlyphRun {
  std::string text;
  std::string font_family;
  std::string color;
  std::vector<PositionedGlyph> glyphs;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  float x = 0;
  float width = 0;
  float font_size_px = 0;
  float letter_spacing_px = 0;
  float baseline_offset_px = 0;
  FontId font_id = 0;
  bool bold = false;
  bool italic = false;
  bool underline = false;

  bool operator==(const GlyphRun&) const = default;
};

struct CaretStop {
  std::uint32_t position = 0;
  float x = 0;

  bool operator==(const CaretStop&) const = default;
};

struct TextLine {
  std::vector<GlyphRun> runs;
  std::vector<CaretStop> caret_stops;
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  float baseline = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;

  bool operator==(const TextLine&) const = default;
};

}  // namespace velmora::text
