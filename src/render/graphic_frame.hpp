#pragma once
// Graphic frames: tables, charts, the shapes of diagram drawings, the
// fallback pictures of content the reader does not interpret, and a
// placeholder box for content that cannot be found.
#include <expected>
#include <span>

#include "pptx/model/graphic_frame.hpp"
#include "pptx/view/deck_view.hpp"
#include "render/layout_context.hpp"

namespace velmora::render {

struct GraphicFrameInput {
  ItemBase base;  // the frame's ids, name, box and transform
  float scale_x = kPxPerEmu;
  float scale_y = kPxPerEmu;
  const model::GraphicFrameData* data = nullptr;  // null: no content
  std::span<const pptx::view::StorySnapshot> cell_stories;
};

// Diagram drawings nested deeper than this, or naming a drawing already
// being laid out, are drawn as the "Diagram" placeholder.
inline constexpr std::size_t kMaxDiagramNesting = 8;

std::expected<void, LayoutError> layout_graphic_frame(LayoutContext& context, const GraphicFrameInput& frame);

// The frame of a chart part found for the slide's theme: one "chart" item
// whose primitives the chart renderer draws within the slide's chart budget.
std::expected<void, LayoutError> layout_chart(LayoutContext& context, const GraphicFrameInput& frame,
                                              const model::ChartPart& part);

// A table frame's items under one "table" item; a table without rows or
// columns gives nothing.
std::expected<void, LayoutError> layout_table(LayoutContext& context, const GraphicFrameInput& frame,
                                              const model::Table& table);

}  // namespace velmora::render
