#pragma once
// What the drawing of one chart reads, the input prepared from the chart's
// model, and what it draws into, the sink that charges each primitive to the
// slide's chart budget.
#include <cstdint>
#include <optional>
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

struct ChartSink {
  std::optional<text::LayoutError> failure;
  std::vector<DisplayItem> items;
  const ChartTextMeasurer& measurer;
  std::uint64_t budget = 0;  // primitives still allowed; past 0 they are dropped
  std::uint32_t object_id = 0;
};

}  // namespace velmora::render
