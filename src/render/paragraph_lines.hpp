#pragma once
// Line layout of a prepared text body inside its text rectangle: every line's
// box and baseline, its glyph runs at absolute positions, its caret stops,
// bullets on first lines, right-to-left lines mirrored. Whole results are
// kept in the font store's paragraph cache.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "render/line_breaking.hpp"
#include "render/text_body.hpp"
#include "text/font_store.hpp"
#include "text/text_line.hpp"

namespace velmora::render {

struct LayoutScratch;

// The text lines one slide may hold.
inline constexpr std::uint64_t kMaxTextLines = 100'000;

struct TextBox {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

struct LineLayoutOptions {
  bool word_art_vertical = false;
  bool wrap = true;
  float font_scale = 1;  // the autofit scale, 0.1 to 1
  // The lines the slide may still lay out: a body with more fails with the
  // slide's line limit as soon as it passes them.
  std::uint64_t line_budget = kMaxTextLines;
  // About the most clusters of a long paragraph held at once: its lines are
  // laid out while it is cut, a window of clusters at a time. The lines are
  // the same whatever the window.
  std::size_t cluster_window = 8192;
};

// The lines are shared with the store's paragraph cache, which hands the
// same result to every later layout of equal inputs; nothing changes it.
std::expected<std::shared_ptr<const text::ParagraphLayoutResult>, LayoutError> layout_paragraph_lines(
    const text::FontStore& store, const TextBodyLayout& body, const TextBox& box, const LineLayoutOptions& options);
// The same in the room of `scratch`, which a caller laying out many bodies
// keeps from one to the next.
std::expected<std::shared_ptr<const text::ParagraphLayoutResult>, LayoutError> layout_paragraph_lines(
    const text::FontStore& store, const TextBodyLayout& body, const TextBox& box, const LineLayoutOptions& options,
    LayoutScratch& scratch);

// Ascent, descent and gap of a run's line size in pixels; the width table's
// vertical metrics where the face carries them.
std::expected<text::LineMetrics, LayoutError> run_line_metrics(const text::FontStore& store,
                                                               const text::ResolvedRunStyle& style, float font_scale);

// The clusters of one line as glyph runs from x on the baseline: a run
// continues while the style and direction agree and the offsets follow on.
// widths holds each cluster's effective width (the cluster's own beyond it).
std::vector<text::GlyphRun> build_glyph_runs(const text::ShapedClusters& shaped,
                                             std::span<const text::ShapedCluster> clusters,
                                             std::span<const float> widths, float x, float baseline, float font_scale);

// The size a run is set in under autofit: whole points, at least 1.
float font_scaled_size(float size, float font_scale);

}  // namespace velmora::render
