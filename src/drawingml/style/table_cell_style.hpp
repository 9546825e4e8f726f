#pragma once
// What a table style gives one cell at its row and column: text emphasis,
// text colour, fill and the four borders. The style's parts are overlaid in a
// fixed order (whole table, row bands, first and last column, first and last
// row), each switched on by the table's flags.
#include <cstdint>
#include <optional>

#include "pptx/model/table.hpp"
#include "pptx/model/table_style.hpp"

namespace velmora::drawingml {

namespace model = pptx::model;

// Every member absent until a part sets it.
struct ResolvedCellStyle {
  std::optional<model::ShapeOutline> left, right, top, bottom;
  std::optional<model::ColorValue> text_color;
  std::optional<model::ShapeFill> fill;
  std::optional<bool> bold, italic;
  bool operator==(const ResolvedCellStyle&) const = default;
};

// Which outer edges of the region a part formats the cell lies on. A cell on
// an edge takes that edge's border; elsewhere it takes the inside border.
struct CellEdgeFlags {
  bool first_column = false;
  bool last_column = false;
  bool first_row = false;
  bool last_row = false;
};

// Zero-based row and column of the cell, and the table's row and column counts.
struct CellPosition {
  std::uint32_t row = 0;
  std::uint32_t column = 0;
  std::uint32_t row_count = 0;
  std::uint32_t column_count = 0;
};

// The style's parts that the flags switch on, overlaid for one cell. Column
// bands are not consulted: a style has no column band parts.
ResolvedCellStyle resolve_table_cell_style(const model::TableStyle& style, const model::TableProperties& flags,
                                           CellPosition position);

// Overlays a part's text emphasis and colour, fill and borders; an absent part
// changes nothing.
void apply_table_style_part(ResolvedCellStyle& target, const std::optional<model::TableStylePart>& part,
                            CellEdgeFlags edges);

// Overlays a fill (replaced whole) and the borders the edges select. A cell's
// own fill and borders go through here too, with every edge flag set.
void apply_table_part_cell_properties(ResolvedCellStyle& target, const model::TableCellStyle& cell,
                                      CellEdgeFlags edges);

// Absent leaves the border, "none" clears it, a line sets it.
void apply_cell_border(std::optional<model::ShapeOutline>& target, const std::optional<model::TableCellBorder>& border);

}  // namespace velmora::drawingml
