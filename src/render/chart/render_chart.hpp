#pragma once
// Charts drawn into the display list: a chart's model is prepared into the
// chart layout input, then drawn as primitives (shapes and one-line text
// boxes, in slide pixels) into a sink that charges each to the slide's chart
// budget. Drawing fails only when the text measurer does.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "drawingml/chart/layout_records.hpp"
#include "pptx/model/chart.hpp"
#include "render/chart/text_measurer.hpp"
#include "render/display_list.hpp"
#include "text/layout_error.hpp"

namespace velmora::render {

// What render_chart reads of one chart: the converted records, the chart's
// text properties with the default font filled in, and the model members it
// takes as they are (title, legend, title text, plot layout, fill).
struct ChartRenderInput {
  const pptx::model::ChartSpace* chart = nullptr;
  std::optional<pptx::model::ChartTextProperties> text;
  drawingml::chart::ChartLayoutInput layout;
};

// Builds the input from a chart: every axis converted, each group's series
// with the group's label settings as defaults, groups that show labels
// without settings showing values, and `default_font` (the theme's minor
// typeface) as the font when the chart's text names none.
// The returned input points into `chart`, which must outlive it.
ChartRenderInput prepare_chart_input(const pptx::model::ChartSpace& chart, std::string_view default_font);

struct ChartSink {
  std::optional<text::LayoutError> failure;
  std::vector<DisplayItem> items;
  const ChartTextMeasurer& measurer;
  std::uint64_t budget = 0;  // primitives still allowed; past 0 they are dropped
  std::uint32_t object_id = 0;
};

void render_chart(const ChartRenderInput& input, double x, double y, double w, double h, ChartSink& sink);

// "{title}, {kind}, {n} series, {m} categories".
std::string chart_item_label(const pptx::model::ChartSpace& chart);

// Whether the text is a colour the rasteriser draws: "#" and 3, 4, 6 or 8
// hexadecimal digits, or "transparent" in any letter case.
bool is_drawable_color(std::string_view color);

}  // namespace velmora::render
