#include <gtest/gtest.h>

#include <string>

#include "drawingml/style/table_cell_style.hpp"

namespace velmora::drawingml {
namespace {

// A line border whose width names it.
model::TableCellBorder line(double width) {
  model::ShapeOutline o;
  o.width = width;
  return model::TableCellBorder(o);
}

// Six borders numbered from `first`: left, right, top, bottom, inside
// horizontal, inside vertical.
model::TableCellBorders borders(double first) {
  return {line(first), line(first + 1), line(first + 2), line(first + 3), line(first + 4), line(first + 5)};
}

model::TableStylePart part(const char* colour, double first_border) {
  model::TableStylePart p;
  p.text.color = model::ColorValue{};
  p.text.color->rgb = colour;
  p.cell.borders = borders(first_border);
  return p;
}

std::string width_of(const std::optional<model::ShapeOutline>& o) {
  return o ? std::to_string(static_cast<int>(*o->width)) : "-";
}

// Left, right, top and bottom border widths.
std::string borders_of(const ResolvedCellStyle& s) {
  return width_of(s.left) + width_of(s.right) + width_of(s.top) + width_of(s.bottom);
}

std::string colour_of(const ResolvedCellStyle& s) { return s.text_color ? *s.text_color->rgb : "-"; }

TEST(TableCellStyle, WholeTableBordersOfAThreeByThreeTable) {
  model::TableStyle style;
  style.wholeTable = part("whole", 1);  // left 1, right 2, top 3, bottom 4, inside h 5, inside v 6
  const char* expected[3][3] = {
      {"1635", "6635", "6235"},
      {"1655", "6655", "6255"},
      {"1654", "6654", "6254"},
  };
  for (std::uint32_t r = 0; r < 3; ++r)
    for (std::uint32_t c = 0; c < 3; ++c)
      EXPECT_EQ(borders_of(resolve_table_cell_style(style, {}, {r, c, 3, 3})), expected[r][c]) << r << "," << c;
  // Without columns the last-column edge is computed from 0.
  EXPECT_EQ(borders_of(resolve_table_cell_style(style, {.lastCol = true}, {0, 0, 1, 0})), "1234");
}

TEST(TableCellStyle, PartsSwitchedOnByTheFlags) {
  model::TableStyle style;
  style.wholeTable = part("whole", 1);
  style.band1Row = part("band1", 10);
  style.band2Row = part("band2", 20);
  style.firstRow = part("first", 30);
  style.lastRow = part("last", 40);
  style.firstColumn = part("firstCol", 50);
  style.lastColumn = part("lastCol", 60);
  style.band1Row->text.bold = true;

  struct Case {
    model::TableProperties flags;
    CellPosition at;
    const char* colour;
    std::optional<bool> bold;
  };
  const model::TableProperties header_banded{.firstRow = true, .bandRow = true};
  const model::TableProperties total_banded{.lastRow = true, .bandRow = true};
  const model::TableProperties corners{.firstRow = true, .lastRow = true, .firstCol = true, .lastCol = true};
  const Case cases[] = {
      {header_banded, {0, 1, 4, 3}, "first", std::nullopt},
      {header_banded, {1, 1, 4, 3}, "band1", true},
      {header_banded, {2, 1, 4, 3}, "band2", std::nullopt},
      {header_banded, {3, 1, 4, 3}, "band1", true},
      {{.bandRow = true}, {0, 1, 4, 3}, "band1", true},
      {{.bandRow = true}, {1, 1, 4, 3}, "band2", std::nullopt},
      // The total row is never banded, nor is anything in a one-row table with a header.
      {total_banded, {2, 1, 4, 3}, "band1", true},
      {total_banded, {3, 1, 4, 3}, "last", std::nullopt},
      {header_banded, {0, 1, 1, 3}, "first", std::nullopt},
      // Row parts win over column parts in the corners.
      {corners, {0, 0, 3, 3}, "first", std::nullopt},
      {corners, {1, 0, 3, 3}, "firstCol", std::nullopt},
      {corners, {1, 2, 3, 3}, "lastCol", std::nullopt},
      {corners, {2, 2, 3, 3}, "last", std::nullopt},
      {{.bandCol = true}, {1, 1, 3, 3}, "whole", std::nullopt},
      // No last column in a table without columns.
      {{.lastCol = true}, {0, 0, 1, 0}, "whole", std::nullopt},
  };
  for (const Case& c : cases) {
    const ResolvedCellStyle s = resolve_table_cell_style(style, c.flags, c.at);
    EXPECT_EQ(colour_of(s), c.colour) << c.at.row << "," << c.at.column;
    EXPECT_EQ(s.bold, c.bold) << c.at.row << "," << c.at.column;
  }

  // A band row is a region of its own: its top and bottom borders reach
  // every banded cell, its inside vertical border lies between its cells.
  EXPECT_EQ(borders_of(resolve_table_cell_style(style, {.bandRow = true}, {1, 0, 3, 3})), "20252223");
  EXPECT_EQ(borders_of(resolve_table_cell_style(style, {.bandRow = true}, {1, 1, 3, 3})), "25252223");
}

TEST(TableCellStyle, BordersFillsAndEmphasisOverlay) {
  model::TableStyle style;
  style.wholeTable = part("whole", 1);
  style.wholeTable->cell.fill = model::ShapeFill{"solid", model::ColorValue{}, std::nullopt};
  style.firstColumn = model::TableStylePart{};
  style.firstColumn->cell.borders.left = model::TableCellBorder::none();
  style.firstColumn->cell.borders.insideVertical = line(7);
  style.firstColumn->text.italic = false;

  // "none" clears what the whole table set; a first-column cell keeps its
  // right border from before, as its part has no right border of its own.
  const ResolvedCellStyle s = resolve_table_cell_style(style, {.firstCol = true}, {1, 0, 3, 3});
  EXPECT_EQ(borders_of(s), "-655");
  EXPECT_EQ(s.fill, style.wholeTable->cell.fill);
  EXPECT_EQ(s.italic, false);
  EXPECT_EQ(colour_of(s), "whole");

  // A cell's own fill and borders, applied with every edge set.
  ResolvedCellStyle own = s;
  model::TableCellStyle cell;
  cell.fill = model::ShapeFill{"none", std::nullopt, std::nullopt};
  cell.borders.top = line(9);
  cell.borders.insideHorizontal = line(8);
  apply_table_part_cell_properties(own, cell, {true, true, true, true});
  EXPECT_EQ(borders_of(own), "-695");
  EXPECT_EQ(own.fill->type, "none");

  apply_table_style_part(own, std::nullopt, {});
  EXPECT_EQ(borders_of(own), "-695");
}

}  // namespace
}  // namespace velmora::drawingml
