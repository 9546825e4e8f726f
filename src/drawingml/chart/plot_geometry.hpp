#pragma once
// Small geometric pieces shared by the plot builders: where the bars of a
// category band sit, regular polygons (radar webs, round markers), the plus
// marker, and a quick width estimate of a label before it is measured. All
// coordinates are pixels with y growing downwards.
#include <optional>
#include <string_view>
#include <vector>

#include "pptx/model/chart.hpp"
#include "pptx/model/geometry_path_command.hpp"

namespace velmora::drawingml::chart {

struct ChartBarLayout {
  double band = 0;  // one category's width along the category axis
  double barWidth = 0;
  double firstOffset = 0;  // from the band's start to the first bar
  double seriesStep = 0;   // from one series' bar to the next in the band
};

// The group (its grouping, overlap and gap width) may be absent.
ChartBarLayout layout_chart_bars(const pptx::model::ChartPlotGroup* group, std::size_t series_count,
                                 std::size_t category_count, double axis_length);

using ChartPath = std::vector<pptx::model::GeometryPathCommand>;
// Vertex i at angle start + 2 pi i / n; n + 1 commands (move, lines, close).
ChartPath chart_polygon_path(double cx, double cy, double radius, std::size_t n, double start);
// A cross with arms 0.6 wide reaching to +-1, scaled by `size` and turned by `angle`.
ChartPath chart_plus_marker_path(double cx, double cy, double size, double angle);
double estimate_chart_text_width(std::string_view text, double size, double spacing);

}  // namespace velmora::drawingml::chart
