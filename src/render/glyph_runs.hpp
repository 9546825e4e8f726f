#pragma once
// A line's clusters as glyph runs at absolute positions, and its caret stops.
#include <cstddef>
#include <span>
#include <vector>

#include "text/shaping.hpp"
#include "text/text_line.hpp"

namespace velmora::render {

// The clusters [first, end) that one glyph run takes, and their text bytes.
// A simple span's clusters each place one glyph and their texts follow one
// another, so its text is one stretch.
struct RunSpan {
  std::size_t first = 0;
  std::size_t end = 0;
  std::size_t bytes = 0;
  bool simple = false;
};

// The glyph runs of a line's clusters from x on the baseline and, with
// kStops, its caret stops after the first, written on through the pointer
// `stops` points to (with room for one per cluster). widths holds the width
// of every cluster. A line feed is a line's last cluster with width 0, so
// the runs, which pass over it, and the stops, which count it, see the same
// pen. `spans` is room for the runs' spans, kept from line to line.
template <bool kStops>
std::vector<text::GlyphRun> glyph_runs_and_stops(const text::ShapedClusters& shaped,
                                                 std::span<const text::ShapedCluster> clusters, const float* widths,
                                                 float x, float baseline, float font_scale, text::CaretStop** stops,
                                                 std::vector<RunSpan>& spans);

// The clusters of one line as glyph runs from x on the baseline: a run
// continues while the style and direction agree and the offsets follow on.
// widths holds each cluster's effective width (the cluster's own beyond it).
std::vector<text::GlyphRun> build_glyph_runs(const text::ShapedClusters& shaped,
                                             std::span<const text::ShapedCluster> clusters,
                                             std::span<const float> widths, float x, float baseline, float font_scale);
// The same with room for the spans that the caller keeps.
std::vector<text::GlyphRun> build_glyph_runs(const text::ShapedClusters& shaped,
                                             std::span<const text::ShapedCluster> clusters,
                                             std::span<const float> widths, float x, float baseline, float font_scale,
                                             std::vector<RunSpan>& spans);

}  // namespace velmora::render
