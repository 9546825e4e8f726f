#include "render/graphic_frame.hpp"

#include <algorithm>
#include <string>

#include "pptx/style/theme_defaults.hpp"
#include "render/chart/render_chart.hpp"
#include "render/paint.hpp"
#include "render/picture.hpp"
#include "render/shape_tree.hpp"

namespace velmora::render {

namespace {

void append_placeholder(LayoutContext& context, const ItemBase& base, std::optional<std::string> label) {
  PlaceholderItem item;
  static_cast<ItemBase&>(item) = base;
  item.label = std::move(label);
  context.items.push_back(DisplayItem{std::move(item)});
}

void layout_fallback_picture(LayoutContext& context, const GraphicFrameInput& frame, const model::Picture& picture) {
  PictureInput input;
  input.base = frame.base;
  input.media_key = picture.mediaPartPath;
  input.effects = picture.effects;
  input.crop = picture.crop;
  input.geometry = picture_clip_geometry(picture, frame.base.w, frame.base.h);
  if (picture.outline) input.stroke = convert_outline_stroke(*picture.outline, context.theme);
  if (picture.shapeEffects) {
    const ItemBase& b = frame.base;
    input.shadow =
        convert_outer_shadow(picture.shapeEffects->outerShadow, context.theme,
                             ShadowPlacement{b.x, b.y, b.w, b.h, frame.scale_x, frame.scale_y, b.transform.rotation_deg,
                                             b.transform.flip_h, b.transform.flip_v});
  }
  layout_picture(context, std::move(input));
}

std::expected<void, LayoutError> layout_diagram(LayoutContext& context, const GraphicFrameInput& frame,
                                                const model::GraphicDiagram& diagram) {
  const model::DiagramDrawing* drawing = nullptr;
  if (diagram.drawingPartPath) {
    for (const model::DiagramDrawing& candidate : context.package.diagramDrawings) {
      if (candidate.partPath == *diagram.drawingPartPath) {
        drawing = &candidate;
        break;
      }
    }
  }
  // A drawing that names itself, directly or further in, would never end.
  const auto& path = context.diagram_path;
  if (!drawing || path.size() > kMaxDiagramNesting || std::find(path.begin(), path.end(), drawing) != path.end()) {
    append_placeholder(context, frame.base, "Diagram");
    return {};
  }
  const PixelMapping mapping{frame.base.x, frame.base.y, frame.scale_x, frame.scale_y};
  context.diagram_path.push_back(drawing);
  for (std::size_t i = 0; i < drawing->shapes.size(); ++i) {
    auto done = layout_inherited_shape_tree(context, drawing->shapes[i], *frame.base.shape_id + ":" + std::to_string(i),
                                            mapping);
    if (!done) {
      context.diagram_path.pop_back();
      return done;
    }
  }
  context.diagram_path.pop_back();
  return {};
}

}  // namespace

std::expected<void, LayoutError> layout_chart(LayoutContext& context, const GraphicFrameInput& frame,
                                              const model::ChartPart& part) {
  const ChartRenderInput input =
      prepare_chart_input(part.chart, pptx::style::resolve_theme_font_ref(&context.theme, "+mn-lt"));
  const ChartTextMeasurer measurer{context.store, context.theme, frame.base.shape_id};
  ChartSink sink{std::nullopt, {}, measurer, context.chart_primitive_budget, frame.base.object_id};
  const ItemBase& b = frame.base;
  render_chart(input, b.x, b.y, b.w, b.h, sink);
  if (sink.failure) return std::unexpected(std::move(*sink.failure));
  context.chart_primitive_budget -= sink.items.size();
  ChartItem item;
  static_cast<ItemBase&>(item) = b;
  item.label = chart_item_label(part.chart);
  item.primitives = std::move(sink.items);
  context.items.push_back(DisplayItem{std::move(item)});
  return {};
}

std::expected<void, LayoutError> layout_graphic_frame(LayoutContext& context, const GraphicFrameInput& frame) {
  if (!frame.data) {
    append_placeholder(context, frame.base, std::nullopt);
    return {};
  }
  if (const auto* unknown = std::get_if<model::GraphicUnknown>(frame.data)) {
    if (unknown->picture)
      layout_fallback_picture(context, frame, *unknown->picture);
    else
      append_placeholder(context, frame.base, std::nullopt);
    return {};
  }
  if (const auto* chart = std::get_if<model::GraphicChart>(frame.data)) {
    const model::ChartPart* part = chart->partPath ? context.find_chart_part(*chart->partPath) : nullptr;
    if (!part) {
      append_placeholder(context, frame.base, "Chart");
      return {};
    }
    return layout_chart(context, frame, *part);
  }
  if (const auto* diagram = std::get_if<model::GraphicDiagram>(frame.data))
    return layout_diagram(context, frame, *diagram);
  return layout_table(context, frame, std::get<model::Table>(*frame.data));
}

}  // namespace velmora::render
