#include "pptx/model/table_style.hpp"

namespace velmora::pptx::model {

const TableStyle* TableStyleList::find(std::string_view style_id) const {
    for (const auto& style : styles)
        if (style.styleId == style_id) return &style;
    return nullptr;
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
