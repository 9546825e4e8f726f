#pragma once
// A line's clusters as glyph runs at absolute positions, and its caret stops.
#include <span>
#include <vector>

#include "text/shaping.hpp"
#include "text/text_line.hpp"

namespace velmora::render {

// The glyph runs of a line's clusters from x on the baseline and, with
// kStops, its caret stops after the first, written on through the pointer
// `stops` points to (with room for one per cluster). widths holds the width
// of every cluster. A line feed is a line's last cluster with width 0, so
// the runs, which pass over it, and the stops, which count it, see the same
// pen.
template <bool kStops>
std::vector<text::GlyphRun> glyph_runs_and_stops(const text::ShapedClusters& shaped,
                                                 std::span<const text::ShapedCluster> clusters, const float* widths,
                                                 float x, float baseline, float font_scale, text::CaretStop** stops);

}  // namespace velmora::render
