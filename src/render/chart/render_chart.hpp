#pragma once
// Charts drawn into the display list: a chart's model is prepared into the
// chart layout input, then drawn as primitives (shapes and one-line text
// boxes, in slide pixels) into a sink that charges each to the slide's chart
// budget. Drawing fails only when the text measurer does.
#include <string>
#include <string_view>

#include "pptx/model/chart.hpp"
#include "render/chart/chart_io.hpp"

namespace velmora::render {

// Builds the input from a chart: every axis converted, each group's series
// with the group's label settings as defaults, groups that show labels
// without settings showing values, and `default_font` (the theme's minor
// typeface) as the font when the chart's text names none.
// The returned input points into `chart`, which must outlive it.
ChartRenderInput prepare_chart_input(const pptx::model::ChartSpace& chart, std::string_view default_font);

void render_chart(const ChartRenderInput& input, double x, double y, double w, double h, ChartSink& sink);

// "{title}, {kind}, {n} series, {m} categories".
std::string chart_item_label(const pptx::model::ChartSpace& chart);

}  // namespace velmora::render
