#include "drawingml/style/table_cell_style.hpp"

namespace velmora::drawingml {

ResolvedCellStyle resolve_table_cell_style(const model::TableStyle& style, const model::TableProperties& flags,
                                           CellPosition position) {
  const auto [r, c, rows, columns] = position;
  const std::uint32_t last_row = rows == 0 ? 0 : rows - 1;
  const std::uint32_t last_column = columns == 0 ? 0 : columns - 1;
  // Edges of a row region (band, header or total row) and of a column region.
  const CellEdgeFlags row_region{c == 0, std::uint64_t{c} + 1 >= columns, true, true};
  const CellEdgeFlags column_region{true, true, r == 0, std::uint64_t{r} + 1 >= rows};

  ResolvedCellStyle out;
  apply_table_style_part(out, style.wholeTable, {c == 0, c >= last_column, r == 0, r >= last_row});
  if (flags.bandRow) {
    // Banding counts from the first row after the header and skips the total row.
    const std::uint32_t header = flags.firstRow ? 1 : 0;
    const std::uint32_t total = flags.lastRow ? 1 : 0;
    if (rows >= 1 + total && header <= r && r <= rows - 1 - total)
      apply_table_style_part(out, (r - header) % 2 == 0 ? style.band1Row : style.band2Row, row_region);
  }
  if (flags.firstCol && c == 0) apply_table_style_part(out, style.firstColumn, column_region);
  if (flags.lastCol && columns > 0 && c == columns - 1) apply_table_style_part(out, style.lastColumn, column_region);
  if (flags.firstRow && r == 0) apply_table_style_part(out, style.firstRow, row_region);
  if (flags.lastRow && rows > 0 && r == rows - 1) apply_table_style_part(out, style.lastRow, row_region);
  return out;
}

void apply_table_style_part(ResolvedCellStyle& target, const std::optional<model::TableStylePart>& part,
                            CellEdgeFlags edges) {
  if (!part) return;
  if (part->text.bold) target.bold = part->text.bold;
  if (part->text.italic) target.italic = part->text.italic;
  if (part->text.color) target.text_color = part->text.color;
  apply_table_part_cell_properties(target, part->cell, edges);
}

void apply_table_part_cell_properties(ResolvedCellStyle& target, const model::TableCellStyle& cell,
                                      CellEdgeFlags edges) {
  if (cell.fill) target.fill = cell.fill;
  const model::TableCellBorders& b = cell.borders;
  apply_cell_border(target.left, edges.first_column ? b.left : b.insideVertical);
  apply_cell_border(target.right, edges.last_column ? b.right : b.insideVertical);
  apply_cell_border(target.top, edges.first_row ? b.top : b.insideHorizontal);
  apply_cell_border(target.bottom, edges.last_row ? b.bottom : b.insideHorizontal);
}

void apply_cell_border(std::optional<model::ShapeOutline>& target,
                       const std::optional<model::TableCellBorder>& border) {
  if (!border) return;
  if (const model::ShapeOutline* line = border->line())
    target = *line;
  else
    target.reset();
}

}  // namespace velmora::drawingml
