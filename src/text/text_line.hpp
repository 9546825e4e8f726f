#pragma once
// The laid-out lines of a text body: each line's box and baseline, its glyph
// runs with absolute glyph positions, and its caret stops. Offsets are UTF-16
// story offsets; lengths are pixels.
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "text/shaping_cache.hpp"

namespace velmora::text {

// A glyph of a cluster. Inside a shaped cluster, x is the pen within the
// cluster; inside a line's glyph run, x is absolute and y_offset is the
// absolute baseline of the glyph (shift included).
//
// Glyphs and caret stops are trivial types, so that lists of them are
// copied as blocks of bytes; one made with {} or added to a list by its size
// is all zeros.
struct PositionedGlyph {
  std::uint32_t glyph_id;
  std::uint32_t cluster;  // UTF-16 start of the glyph's cluster
  float x;
  float advance;
  float x_offset;
  float y_offset;

  bool operator==(const PositionedGlyph&) const = default;
};

static_assert(std::is_trivial_v<PositionedGlyph>);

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
  std::uint32_t position;
  float x;

  bool operator==(const CaretStop&) const = default;
};
static_assert(std::is_trivial_v<CaretStop>);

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
