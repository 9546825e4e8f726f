#pragma once
// The heights of a paragraph's lines: run metrics at the autofit scale, the
// line spacing applied to them, and the spacing before and after paragraphs.
#include <expected>
#include <optional>
#include <span>

#include "render/text_body.hpp"
#include "text/font_store.hpp"
#include "text/shaping.hpp"

namespace velmora::render {

inline constexpr float kPixelsPerPoint = 96.0f / 72.0f;

// The place of a paragraph's lines in the box.
struct ParagraphFrame {
  float start_x = 0;
  float available = 1;
  float first_line_offset = 0;
  float font_scale = 1;
};

// A line's height: its metrics stretched to the line spacing, and the room
// that shifted runs take beyond them.
struct LineHeight {
  text::LineMetrics metrics;
  float extra_above = 0;
  float extra_below = 0;
};

// A paragraph spacing in pixels; what is not finite or not positive is 0.
float spacing_pixels(const std::optional<model::LineSpacing>& spacing, float largest_size_px);

// Stretches or shrinks a line's metrics to its line spacing: extra room goes
// half above the ascent and half into the gap.
void apply_line_height(text::LineMetrics& m, float size_px, const LayoutParagraph& p);

// The size a run is set in under autofit: whole points, at least 1.
float font_scaled_size(float size, float font_scale);

// Ascent, descent and gap of a run's line size in pixels; the width table's
// vertical metrics where the face carries them.
std::expected<text::LineMetrics, LayoutError> run_line_metrics(const text::FontStore& store,
                                                               const text::ResolvedRunStyle& style, float font_scale);

// The height of the line of the clusters: metrics once per run.
std::expected<LineHeight, LayoutError> line_height(const text::FontStore& store, const LayoutParagraph& p,
                                                   const ParagraphFrame& frame,
                                                   std::span<const text::ShapedCluster> clusters);

}  // namespace velmora::render
