#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "drawingml/style/table_cell_style.hpp"
#include "pptx/package/loader.hpp"
#include "render/graphic_frame.hpp"
#include "render/leaf_shape.hpp"
#include "render/paint.hpp"
#include "render/paragraph_input.hpp"
#include "render/paragraph_lines.hpp"
#include "render/text_frame.hpp"

namespace velmora::render {

namespace {

// A cell placed on the grid, with everything its items need.
struct PlacedCell {
  std::uint32_t row = 0, column = 0, column_span = 1, row_span = 1;
  std::optional<std::string> story_id;
  std::vector<ParagraphInput> paragraphs;
  drawingml::ResolvedCellStyle style;
  model::TextBody style_body;  // the text emphasis the table style gives
  const model::TableCell* cell = nullptr;
};

struct SpanRequirement {
  std::uint32_t row = 0, row_span = 1;
  float needed = 0;
};

double box_ratio_of(const ItemBase& b) { return static_cast<double>(b.w) / static_cast<double>(b.h); }

double emu_px(std::int64_t emu) { return emu_to_px_divided(static_cast<double>(emu)); }

// Column widths in pixels, each column's share of the frame width.
std::vector<double> column_widths(const model::Table& table, std::size_t columns, double frame_width) {
  const double equal = frame_width > 0 ? frame_width / static_cast<double>(columns) : 0;
  std::vector<double> widths;
  if (table.grid.empty()) return std::vector<double>(columns, equal);
  for (std::int64_t w : table.grid) widths.push_back(emu_px(w));
  if (widths.size() < columns) {
    double sum = 0;
    std::size_t positive = 0;
    for (double w : widths) {
      if (w > 0) {
        sum += w;
        ++positive;
      }
    }
    widths.resize(columns, positive ? sum / static_cast<double>(positive) : equal);
  }
  double s = 0;
  std::size_t z = 0;
  for (double w : widths) {
    if (w > 0)
      s += w;
    else
      ++z;
  }
  if (s <= 0) return std::vector<double>(columns, equal);
  if (z > 0) {
    const double rest = std::max(frame_width - s, 0.0);
    const double fill = rest > 0      ? rest / static_cast<double>(z)
                        : columns - z ? s / static_cast<double>(columns - z)
                                      : s;
    for (double& w : widths)
      if (!(w > 0)) w = fill;
  }
  return widths;
}

std::vector<float> column_edges(const std::vector<double>& widths, float x, double frame_width) {
  double total = 0;
  for (double w : widths) total += w;
  const double factor = total > 0 ? frame_width / total : 0;
  std::vector<float> edges{x};
  double sum = 0;
  for (double w : widths) {
    sum += w * factor;
    edges.push_back(sanitize_px(sanitize_px(static_cast<float>(sum)) + x));
  }
  return edges;
}

model::TableCellStyle own_cell_style(const model::TableCell& cell) {
  model::TableCellStyle style;
  if (cell.fill) style.fill = *cell.fill;
  auto border = [](const model::Boxed<model::ShapeOutline>& outline) -> std::optional<model::TableCellBorder> {
    if (!outline) return std::nullopt;
    return model::TableCellBorder(*outline);
  };
  style.borders.left = border(cell.borders.left);
  style.borders.right = border(cell.borders.right);
  style.borders.top = border(cell.borders.top);
  style.borders.bottom = border(cell.borders.bottom);
  return style;
}

// A body whose only setting is the table style's text emphasis and colour.
model::TextBody emphasis_body(const drawingml::ResolvedCellStyle& style) {
  model::TextBody body;
  model::ParagraphProperties level;
  model::RunProperties run;
  run.bold = style.bold;
  run.italic = style.italic;
  run.color = style.text_color;
  level.defaultRun = run;
  body.defaultListStyle = std::move(level);
  return body;
}

drawingml::ParagraphStyleSources cell_sources(const PlacedCell& placed) {
  drawingml::ParagraphStyleSources sources;
  sources.own_body = &placed.cell->text;
  sources.master_placeholder_body = &placed.style_body;
  return sources;
}

ShapeItem cell_item(const GraphicFrameInput& frame, float x, float y, float w, float h) {
  ShapeItem item;
  item.object_id = frame.base.object_id;
  item.x = x;
  item.y = y;
  item.w = w;
  item.h = h;
  return item;
}

}  // namespace

std::expected<void, LayoutError> layout_table(LayoutContext& context, const GraphicFrameInput& frame,
                                              const model::Table& table) {
  const std::size_t rows = table.rows.size();
  std::size_t columns = table.grid.size();
  for (const model::TableRow& row : table.rows) columns = std::max(columns, row.cells.size());
  if (rows == 0 || columns == 0) return {};
  const ItemBase& box = frame.base;
  const std::vector<float> x_edges = column_edges(column_widths(table, columns, box.w), box.x, box.w);

  const model::TableStyle* style = nullptr;
  if (const auto& id = table.properties.styleId) {
    style = context.package.tableStyles.find(*id);
    if (!style) style = pptx::package::builtin_table_style(*id);
  }
  auto resolve_style = [&](std::uint32_t row, std::uint32_t column) {
    if (!style) return drawingml::ResolvedCellStyle{};
    return drawingml::resolve_table_cell_style(
        *style, table.properties,
        drawingml::CellPosition{row, column, static_cast<std::uint32_t>(rows), static_cast<std::uint32_t>(columns)});
  };

  std::vector<float> heights;
  for (const model::TableRow& row : table.rows) heights.push_back(static_cast<float>(emu_px(row.height)));
  std::vector<PlacedCell> cells;
  std::vector<SpanRequirement> spans;
  std::size_t k = 0;
  for (std::uint32_t r = 0; r < rows; ++r) {
    const model::TableRow& row = table.rows[r];
    for (std::uint32_t c = 0; c < row.cells.size(); ++c, ++k) {
      if (c >= columns) continue;
      if (auto counted = context.count_shape(); !counted) return counted;
      const model::TableCell& cell = row.cells[c];
      if (cell.merged) continue;
      PlacedCell placed;
      placed.row = r;
      placed.column = c;
      placed.cell = &cell;
      placed.column_span = std::min<std::uint32_t>(std::max<std::uint32_t>(cell.gridSpan, 1), columns - c);
      placed.row_span = std::min<std::uint32_t>(std::max<std::uint32_t>(cell.rowSpan, 1), rows - r);
      if (k < frame.cell_stories.size()) {
        placed.story_id = frame.cell_stories[k].id;
        placed.paragraphs = parse_bullet_json_for_layout(frame.cell_stories[k].paragraphs);
      } else {
        placed.story_id =
            "inherited:" + frame.base.shape_id.value_or("") + ":table:" + std::to_string(r) + ":" + std::to_string(c);
        placed.paragraphs = prepare_paragraph_runs(cell.text.paragraphs, context.slide_number, context.theme);
      }
      placed.style = resolve_style(r, c);
      if (placed.column_span > 1 || placed.row_span > 1) {
        drawingml::ResolvedCellStyle last = resolve_style(r + placed.row_span - 1, c + placed.column_span - 1);
        placed.style.right = std::move(last.right);
        placed.style.bottom = std::move(last.bottom);
      }
      drawingml::apply_table_part_cell_properties(placed.style, own_cell_style(cell), {true, true, true, true});
      placed.style_body = emphasis_body(placed.style);

      float needed = 0;
      if (classify_vertical_text(cell.text.vertical) == VerticalTextKind::Horizontal) {
        const drawingml::ParagraphStyleSources sources = cell_sources(placed);
        auto body = layout_text_body(context.store, context.theme, placed.paragraphs, sources);
        if (!body) return std::unexpected(std::move(body.error()));
        const double across =
            static_cast<double>(cell.text.insetLeft.value_or(91440) + cell.text.insetRight.value_or(91440));
        const double down =
            static_cast<double>(cell.text.insetTop.value_or(45720) + cell.text.insetBottom.value_or(45720));
        TextBox area;
        area.width = std::max(x_edges[c + placed.column_span] - x_edges[c] - emu_to_px_divided(across), 1.0f);
        area.height = 1;
        LineLayoutOptions options;
        options.line_budget = kMaxTextLines - std::min(context.text_line_count, kMaxTextLines);
        auto lines = layout_paragraph_lines(context.store, *body, area, options, context.text_scratch);
        if (!lines) return std::unexpected(std::move(lines.error()));
        needed = (*lines)->content_height + emu_to_px_divided(down);
      }
      if (placed.row_span == 1) {
        if (needed > heights[r]) heights[r] = needed;
      } else {
        spans.push_back(SpanRequirement{r, placed.row_span, needed});
      }
      cells.push_back(std::move(placed));
    }
  }
  for (const SpanRequirement& span : spans) {
    float sum = 0;
    for (std::uint32_t r = span.row; r < span.row + span.row_span; ++r) sum += heights[r];
    if (sum < span.needed) heights[span.row + span.row_span - 1] += span.needed - sum;
  }
  std::vector<float> y_edges{box.y};
  for (float h : heights) y_edges.push_back(sanitize_px(y_edges.back() + h));

  const std::size_t first_child = context.items.size();
  for (const PlacedCell& placed : cells) {
    const std::optional<Paint> paint = fill_paint(placed.style.fill, context.theme);
    if (!paint) continue;
    const float x0 = x_edges[placed.column], x1 = x_edges[placed.column + placed.column_span];
    const float y0 = y_edges[placed.row], y1 = y_edges[placed.row + placed.row_span];
    ShapeItem item = cell_item(frame, x0, y0, x1 - x0, y1 - y0);
    item.geometry = "rect";
    item.path = preset_path_or_rect("rect", {}, box_ratio_of(item)).first;
    item.fill = paint;
    context.items.push_back(DisplayItem{std::move(item)});
  }
  for (const PlacedCell& placed : cells) {
    const float x0 = x_edges[placed.column], x1 = x_edges[placed.column + placed.column_span];
    const float y0 = y_edges[placed.row], y1 = y_edges[placed.row + placed.row_span];
    const std::array<std::pair<const std::optional<model::ShapeOutline>*, std::array<float, 4>>, 4> borders = {{
        {&placed.style.top, {x0, y0, x1, y0}},
        {&placed.style.bottom, {x0, y1, x1, y1}},
        {&placed.style.left, {x0, y0, x0, y1}},
        {&placed.style.right, {x1, y0, x1, y1}},
    }};
    for (const auto& [border, line] : borders) {
      if (!*border) continue;
      std::optional<StrokeStyle> stroke = convert_outline_stroke(**border, context.theme);
      if (!stroke) continue;
      ShapeItem item = cell_item(frame, line[0], line[1], line[2] - line[0], line[3] - line[1]);
      item.geometry = "line";
      item.path = {model::PathMove{0, 0}, model::PathLine{1, 1}};
      item.stroke = std::move(stroke);
      context.items.push_back(DisplayItem{std::move(item)});
    }
  }
  for (const PlacedCell& placed : cells) {
    const float x0 = x_edges[placed.column], x1 = x_edges[placed.column + placed.column_span];
    const float y0 = y_edges[placed.row], y1 = y_edges[placed.row + placed.row_span];
    TextFrame text;
    text.object_id = box.object_id;
    text.shape_id = box.shape_id;
    text.story_id = placed.story_id;
    text.x = x0;
    text.y = y0;
    text.w = x1 - x0;
    text.h = y1 - y0;
    text.scale_x = frame.scale_x;
    text.scale_y = frame.scale_y;
    if (auto done = layout_text_frame(context, text, placed.paragraphs, cell_sources(placed)); !done) return done;
  }

  TableItem item;
  static_cast<ItemBase&>(item) = box;
  if (box.transform.is_identity()) item.h = std::max(box.h, y_edges.back() - box.y);
  item.label = "Table, " + std::to_string(rows) + " rows, " + std::to_string(columns) + " columns";
  item.primitives.assign(std::make_move_iterator(context.items.begin() + static_cast<std::ptrdiff_t>(first_child)),
                         std::make_move_iterator(context.items.end()));
  context.items.resize(first_child);
  context.items.push_back(DisplayItem{std::move(item)});
  return {};
}

}  // namespace velmora::render
