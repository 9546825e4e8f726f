#include "render/line_heights.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

namespace velmora::render {

using text::LineMetrics;
using text::ResolvedRunStyle;
using text::ShapedCluster;

float spacing_pixels(const std::optional<model::LineSpacing>& spacing, float largest_size_px) {
  if (!spacing) return 0;
  float value = 0;
  if (const auto* percent = std::get_if<model::LineSpacingPercent>(&*spacing)) {
    value = static_cast<float>(percent->value) * 1.2f * largest_size_px;
  } else {
    value = static_cast<float>(std::get<model::LineSpacingPoints>(*spacing).value) * kPixelsPerPoint;
  }
  return std::isfinite(value) && value > 0 ? value : 0.0f;
}

void apply_line_height(LineMetrics& m, float size_px, const LayoutParagraph& p) {
  const float natural = m.ascent + m.descent + m.line_gap;
  if (!(natural > 0)) return;
  const float reduction = p.line_spacing_reduction;
  float target = 0;
  if (!p.line_spacing) {
    target = size_px * 1.2f * (1 - reduction);
  } else if (const auto* percent = std::get_if<model::LineSpacingPercent>(&*p.line_spacing)) {
    target = size_px * 1.2f * std::max(0.0f, static_cast<float>(percent->value) - reduction);
  } else {
    target = static_cast<float>(std::get<model::LineSpacingPoints>(*p.line_spacing).value) * 96.0f / 72.0f;
  }
  if (!std::isfinite(target) || target < 0) return;
  if (natural <= target) {
    const float extra = (target - m.ascent - m.descent) * 0.5f;
    m.ascent += extra;
    m.line_gap = extra;
  } else {
    const float k = target / natural;
    m.ascent *= k;
    m.descent *= k;
    m.line_gap *= k;
  }
}

std::expected<LineHeight, LayoutError> line_height(const text::FontStore& store, const LayoutParagraph& p,
                                                   const ParagraphFrame& frame,
                                                   std::span<const ShapedCluster> clusters) {
  LineMetrics m;
  float shifted_ascent = 0;
  float shifted_descent = 0;
  float size_px = 0;
  const ResolvedRunStyle* last_style = nullptr;
  for (const ShapedCluster& c : clusters) {
    if (c.style == last_style) continue;
    last_style = c.style;
    auto metrics = run_line_metrics(store, *c.style, frame.font_scale);
    if (!metrics) return std::unexpected(std::move(metrics.error()));
    const float shift = c.style->baseline_offset * frame.font_scale;
    m.ascent = std::max(m.ascent, metrics->ascent);
    m.descent = std::max(m.descent, metrics->descent);
    m.line_gap = std::max(m.line_gap, metrics->line_gap);
    shifted_ascent = std::max(shifted_ascent, std::max(0.0f, metrics->ascent + shift));
    shifted_descent = std::max(shifted_descent, std::max(0.0f, metrics->descent - shift));
    size_px = std::max(size_px, font_scaled_size(c.style->line_size, frame.font_scale) * kPixelsPerPoint);
  }
  LineHeight height;
  height.extra_above = std::max(0.0f, shifted_ascent - m.ascent);
  height.extra_below = std::max(0.0f, shifted_descent - m.descent);
  apply_line_height(m, size_px, p);
  height.metrics = m;
  return height;
}

float font_scaled_size(float size, float font_scale) {
  if (font_scale >= 1) return size;
  return std::max(1.0f, std::round(size * font_scale));
}

std::expected<LineMetrics, LayoutError> run_line_metrics(const text::FontStore& store, const ResolvedRunStyle& style,
                                                         float font_scale) {
  const text::FontFace* face = store.face(style.face.font_id);
  if (face == nullptr) return std::unexpected(LayoutError::font(text::FontStoreError::unknown_font_id().display()));
  const float size_px = font_scaled_size(style.line_size, font_scale) * kPixelsPerPoint;
  if (const text::FontWidthMetrics* row = style.face.metrics_override) {
    return LineMetrics{static_cast<float>(std::max(0, row->ascent + row->line_gap)) * size_px / 1000,
                       static_cast<float>(std::max(0, -row->descent)) * size_px / 1000, 0};
  }
  return text::compute_line_metrics(*face, size_px);
}

}  // namespace velmora::render
