#include "pptx/model/table_style.hpp"

namespace velmora::pptx::model {

namespace {
bool opt_border_eq(const std::optional<TableCellBorder>& a, const std::optional<TableCellBorder>& b) {
    return a.has_value() == b.has_value() && (!a || table_cell_border_eq(*a, *b));
}
bool opt_part_eq(const std::optional<TableStylePart>& a, const std::optional<TableStylePart>& b) {
    return a.has_value() == b.has_value() && (!a || table_style_part_eq(*a, *b));
}
}  // namespace

const TableStyle* TableStyleList::find(std::string_view style_id) const {
    for (const auto& style : styles)
        if (style.styleId == style_id) return &style;
    return nullptr;
}

bool table_cell_border_eq(const TableCellBorder& a, const TableCellBorder& b) {
    if (a.is_line() != b.is_line()) return false;
    return !a.is_line() || shape_outline_eq(*a.line(), *b.line());
}

bool table_style_part_eq(const TableStylePart& a, const TableStylePart& b) {
    const auto& ta = a.text;
    const auto& tb = b.text;
    if (ta.bold != tb.bold || ta.italic != tb.italic || !opt_color_value_eq(ta.color, tb.color)) return false;
    if (!opt_shape_fill_eq(a.cell.fill, b.cell.fill)) return false;
    const auto& ba = a.cell.borders;
    const auto& bb = b.cell.borders;
    return opt_border_eq(ba.left, bb.left) && opt_border_eq(ba.right, bb.right) && opt_border_eq(ba.top, bb.top) &&
           opt_border_eq(ba.bottom, bb.bottom) && opt_border_eq(ba.insideHorizontal, bb.insideHorizontal) &&
           opt_border_eq(ba.insideVertical, bb.insideVertical);
}

bool table_style_eq(const TableStyle& a, const TableStyle& b) {
    return a.styleId == b.styleId && a.styleName == b.styleName && opt_part_eq(a.wholeTable, b.wholeTable) &&
           opt_part_eq(a.band1Row, b.band1Row) && opt_part_eq(a.band2Row, b.band2Row) &&
           opt_part_eq(a.firstRow, b.firstRow) && opt_part_eq(a.lastRow, b.lastRow) &&
           opt_part_eq(a.firstColumn, b.firstColumn) && opt_part_eq(a.lastColumn, b.lastColumn);
}

bool table_style_list_eq(const TableStyleList& a, const TableStyleList& b) {
    if (a.defaultStyleId != b.defaultStyleId || a.styles.size() != b.styles.size()) return false;
    for (std::size_t i = 0; i < a.styles.size(); ++i)
        if (!table_style_eq(a.styles[i], b.styles[i])) return false;
    return true;
}

}  // namespace velmora::pptx::model

namespace velmora::pptx::model {

void write_table_style_json(const TableStyle& style, std::string& out) { json::write_json(out, style); }

bool read_table_style_list_json(json::Reader& reader, TableStyleList& out) { return json::read_value(reader, out); }
bool read_table_styles_json(json::Reader& reader, std::vector<TableStyle>& out) { return json::read_value(reader, out); }
bool read_table_style_part_json(json::Reader& reader, std::optional<TableStylePart>& out) {
    return json::read_value(reader, out);
}
bool read_table_text_style_json(json::Reader& reader, TableTextStyle& out) { return json::read_value(reader, out); }
bool read_table_cell_style_json(json::Reader& reader, TableCellStyle& out) { return json::read_value(reader, out); }
bool read_table_cell_borders_json(json::Reader& reader, TableCellBorders& out) { return json::read_value(reader, out); }
bool read_table_cell_border_json(json::Reader& reader, std::optional<TableCellBorder>& out) {
    return json::read_value(reader, out);
}

}  // namespace velmora::pptx::model
