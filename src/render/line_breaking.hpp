#pragma once
// A paragraph's runs as shaped clusters that say where a line may or must end
// (break_lines), and the greedy choice of line ends for a width (fit_lines).
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "render/text_body.hpp"
#include "text/shaping.hpp"

namespace velmora::render {

// Clusters of the runs in text order; tabs and line feeds are clusters of
// their own without glyphs. The clusters borrow the runs' texts and styles.
std::expected<text::ShapedClusters, LayoutError> break_lines(const text::FontStore& store,
                                                             std::span<const LayoutRun> runs, float font_scale);
// The same into `out`, which is emptied first and keeps its capacity, so that
// a caller laying out many paragraphs reuses one set of buffers.
std::expected<void, LayoutError> break_lines_into(const text::FontStore& store, std::span<const LayoutRun> runs,
                                                  float font_scale, text::ShapedClusters& out);

// Half-open cluster index range of one line.
struct LineRange {
  std::size_t first = 0;
  std::size_t end = 0;

  bool operator==(const LineRange&) const = default;
};

struct LineFit {
  float line_limit = 1'000'000;  // the available width, or 1,000,000 without wrapping
  float first_line_offset = 0;
  float left_margin = 0;
  std::span<const float> tab_stops;  // ascending
  float default_tab_size = 96;
  // Fitting stops once more lines than this are made.
  std::size_t max_lines = SIZE_MAX;
};

// Greedy line ends: a line ends at a mandatory break, or where the next
// visible cluster would pass the width (back at the last opportunity when
// there is one). Writes the width of every tab cluster it passes.
std::vector<LineRange> fit_lines(std::span<text::ShapedCluster> clusters, const LineFit& fit);

// Vertical word-art text: every cluster with a glyph on a line of its own.
std::vector<LineRange> word_art_lines(std::span<const text::ShapedCluster> clusters, std::size_t max_lines);

}  // namespace velmora::render
